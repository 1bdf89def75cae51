#include "app/command_line.h"

#include "app/messages.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tudod {
namespace {

// The help a paragraph a text, for the translators; a blank line between.
const char* const kHelp[] = {
    N_("Usage: tudod [OPTION] [FOLDER]\n"
       "A drill for self-testing: poses the written tasks of the question files in\n"
       "FOLDER (by default the current folder) against the clock.\n"),
    N_("Arguments:\n"
       "  FOLDER           the folder of question files to drill\n"),
    // TRANSLATORS: the options stay as they are; keep each line under 80
    // columns and the descriptions in one column.
    N_("Options:\n"
       "  --choose-folder  ask for the folder with the desktop's folder chooser first\n"
       "  -h, --help       show this help and exit\n"
       "  -v, --version    show the version and exit\n"),
    N_("A question file is a *.txt file whose first line is the task and the rest the\n"
       "model answer, with CR LF or LF line ends, in UTF-8, Windows-1250 or UTF-16.\n"),
    N_("Exit status:\n"
       "  0  the window closed, the chooser cancelled, or help or version shown\n"
       "  2  a wrong command line, or a folder that cannot be opened\n"
       "  3  no display to open the window on, or one that cannot be reached\n"),
    N_("See tudod(1) for more.\n"),
};

// printf's text in a QByteArray.
[[gnu::format(printf, 1, 2)]] QByteArray formatted(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    QByteArray text(std::max(length, 0), Qt::Uninitialized);
    std::vsnprintf(text.data(), static_cast<std::size_t>(text.size()) + 1, format, again);
    va_end(again);
    return text;
}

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
                return rejected(formatted(_("unrecognized option '%s'"), argument.constData()));
            if (name.size() != argument.size())
                return rejected(formatted(_("option '%s' doesn't allow an argument"), name.constData()));
            *flag = true;
        } else {
            for (const char letter : argument.mid(1)) {
                if (letter != 'h' && letter != 'v')
                    return rejected(formatted(_("invalid option -- '%c'"), letter));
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
        return rejected(_("one FOLDER at most"));
    if (command.chooseFolder && !folders.isEmpty())
        return rejected(_("--choose-folder takes no FOLDER"));
    if (!folders.isEmpty())
        command.folder = folders.front();
    return command;
}

int answerCommandLine(const CommandLine& command)
{
    switch (command.action) {
    case CommandLine::Action::ShowHelp:
        for (const char* paragraph : kHelp)
            std::printf("%s%s", paragraph == kHelp[0] ? "" : "\n", _(paragraph));
        return 0;
    case CommandLine::Action::ShowVersion:
        std::fputs("tudod " TUDOD_VERSION "\n", stdout);
        return 0;
    case CommandLine::Action::Reject:
        std::fprintf(stderr, "tudod: %s\n%s", command.error.constData(),
                     _("Try 'tudod --help' for more information.\n"));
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
    if (reader == Reader::Terminal) {
        // The reason in the learner's language too, as the C library words it.
        return formatted(_("tudod: cannot open folder '%s': %s"), folder.constData(), std::strerror(errnoValue));
    }
    // The English text whatever the locale: the platform's texts are English.
    const char* reason = ::strerrordesc_np(errnoValue);
    return QByteArrayLiteral("Cannot open folder '") + folder + QByteArrayLiteral("': ")
        + (reason != nullptr ? reason : "unknown error");
}

} // namespace tudod
