#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tudod {
namespace {

const char kHelp[] = "Usage: tudod [OPTION] [FOLDER]\n"
                     "A drill for self-testing: poses the written tasks of the question files in\n"
                     "FOLDER (by default the current folder) against the clock.\n"
                     "\n"
                     "Arguments:\n"
                     "  FOLDER           the folder of question files to drill\n"
                     "\n"
                     "Options:\n"
                     "  --choose-folder  ask for the folder with the desktop's folder chooser first\n"
                     "  -h, --help       show this help and exit\n"
                     "  -v, --version    show the version and exit\n"
                     "\n"
                     "A question file is a *.txt file whose first line is the task and the rest the\n"
                     "model answer, with CR LF or LF line ends, in UTF-8 or Windows-1250.\n"
                     "\n"
                     "Exit status:\n"
                     "  0  the window closed, the chooser cancelled, or help or version shown\n"
                     "  2  a wrong command line, or a folder that cannot be opened\n"
                     "  3  no display to open the window on, or one that cannot be reached\n"
                     "\n"
                     "See tudod(1) for more.\n";

const char kHint[] = "Try 'tudod --help' for more information.\n";

// Latin-1 maps every byte to one character and back, so a folder name that
// is not valid UTF-8 reaches chdir() unchanged; the options are ASCII.
QString fromBytes(const char* bytes)
{
    return QString::fromLatin1(bytes);
}

CommandLine rejected(QByteArray error)
{
    CommandLine command;
    command.action = CommandLine::Action::Reject;
    command.error = std::move(error);
    return command;
}

} // namespace

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << fromBytes(argv[i]);
    if (arguments.isEmpty())
        arguments << QStringLiteral("tudod");

    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption choose(QStringLiteral("choose-folder"));
    parser.addOptions({help, version, choose});
    if (!parser.parse(arguments))
        return rejected(parser.errorText().toLatin1());

    CommandLine command;
    if (parser.isSet(help)) {
        command.action = CommandLine::Action::ShowHelp;
        return command;
    }
    if (parser.isSet(version)) {
        command.action = CommandLine::Action::ShowVersion;
        return command;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1)
        return rejected(QByteArrayLiteral("one FOLDER at most"));
    command.chooseFolder = parser.isSet(choose);
    if (command.chooseFolder && !folders.isEmpty())
        return rejected(QByteArrayLiteral("--choose-folder takes no FOLDER"));
    if (!folders.isEmpty())
        command.folder = folders.front().toLatin1();
    return command;
}

int answerCommandLine(const CommandLine& command)
{
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
        std::fputs(kHelp, stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        std::fputs("tudod " TUDOD_VERSION "\n", stdout);
        return 0;
    case CommandLine::Action::Reject:
        std::fprintf(stderr, "tudod: %s\n%s", command.error.constData(), kHint);
        return kUsageError;
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}

int enterFolder(const QByteArray& folder)
{
    return ::chdir(folder.constData()) == 0 ? 0 : errno;
}

QByteArray cannotOpenFolder(const QByteArray& folder, int errnoValue, Reader reader)
{
    // The English text whatever the locale: the platform's texts are English.
    const char* reason = ::strerrordesc_np(errnoValue);
    const QByteArray start =
        reader == Reader::Terminal ? QByteArrayLiteral("tudod: cannot") : QByteArrayLiteral("Cannot");
    return start + QByteArrayLiteral(" open folder '") + folder + QByteArrayLiteral("': ")
        + (reason != nullptr ? reason : "unknown error");
}

} // namespace tudod
