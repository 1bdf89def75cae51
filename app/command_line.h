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
    // Ask for the folder with the desktop's folder chooser (the menu entry).
    bool chooseFolder = false;
    // For Reject: what is wrong, as one line.
    QByteArray error;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// Prints the help, the version or the error; gives back the exit status.
int answerCommandLine(const CommandLine& command);

// Makes folder the current one. On failure gives back the reason as a line
// that names the folder ("cannot open folder 'x': No such file or
// directory"), and an empty array on success.
QByteArray enterFolder(const QByteArray& folder);

} // namespace tudod
