#include "app/command_line.h"

#include <QList>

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
                     "See tudod(1) for more.\n";

const char kHint[] = "Try 'tudod --help' for more information.\n";

CommandLine rejected(QByteArray error)
{
    CommandLine command;
    command.action = CommandLine::Action::Reject;
    command.error = std::move(error);
    return command;
}

} // namespace

// As GNU getopt_long reads it: options anywhere before "--", short ones
// compacted ("-hv"), a wrong option named as it was typed. The bytes are
// kept as they are, so a folder name that is not UTF-8 reaches chdir()
// unchanged.
CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine command;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    QList<QByteArray> folders;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (optionsEnded || argument.size() < 2 || !argument.startsWith('-')) {
            folders << argument;
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument.startsWith("--")) {
            const qsizetype equals = argument.indexOf('=');
            const QByteArray name = equals < 0 ? argument : argument.left(equals);
            bool* flag = name == "--help"   ? &help
                : name == "--version"       ? &version
                : name == "--choose-folder" ? &command.chooseFolder
                                            : nullptr;
            if (flag == nullptr)
                return rejected("unrecognized option '" + argument + "'");
            if (name.size() != argument.size())
                return rejected("option '" + name + "' doesn't allow an argument");
            *flag = true;
        } else {
            for (const char letter : argument.mid(1)) {
                if (letter != 'h' && letter != 'v')
                    return rejected("invalid option -- '" + QByteArray(1, letter) + "'");
                (letter == 'h' ? help : version) = true;
            }
        }
    }

    if (help) {
        command.action = CommandLine::Action::ShowHelp;
        return command;
    }
    if (version) {
        command.action = CommandLine::Action::ShowVersion;
        return command;
    }
    if (folders.size() > 1)
        return rejected(QByteArrayLiteral("one FOLDER at most"));
    if (command.chooseFolder && !folders.isEmpty())
        return rejected(QByteArrayLiteral("--choose-folder takes no FOLDER"));
    if (!folders.isEmpty())
        command.folder = folders.front();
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
