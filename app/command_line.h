// The command line, read before any GUI object exists, so that --help,
// --version and a mistyped option work where there is no display.
#pragma once

#include <QByteArray>
#include <QString>

namespace tudod {

// The exit status of a command line the program cannot follow, and of a
// folder it cannot enter, as for other Unix tools' usage errors.
inline constexpr int kUsageError = 2;

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Reject };
    Action action = Action::Run;
    // The folder to drill, byte for byte as given; null when none was given.
    QByteArray folder;
    // Ask for the folder with Qt's folder chooser (the menu entry).
    bool chooseFolder = false;
    // Keep the file list up to date with the folder while the window is open.
    bool follow = false;
    // Drill in rounds: every task once, then those not judged solved.
    bool round = false;
    // For Reject: what is wrong, as one line.
    QByteArray error;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// Prints the help, the version or the error; gives back the exit status.
int answerCommandLine(const CommandLine& command);

// Who reads that a folder cannot be drilled: standard error puts the
// program's name first and goes on in lower case, as Unix tools do; the
// error box, titled with the program's name, starts with a capital.
enum class Reader { Terminal, ErrorBox };

// "cannot open folder 'x': No such file or directory", worded for its
// reader, in the learner's language; the error box adds its full stop
// itself.
QByteArray cannotOpenFolder(const QByteArray& folder, int errnoValue, Reader reader);

} // namespace tudod
