#include "app/command_line.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace tudod {
namespace {

// What the command line answers, in one place. A wrong option is worded as
// glibc's getopt_long words it, but by the program, so that every line it
// writes is its own.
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
const char kUnrecognizedOption[] = "unrecognized option '%s'";
const char kAmbiguousOption[] = "option '%s' is ambiguous; possibilities:";
const char kPossibility[] = " '--%s'";
const char kInvalidOption[] = "invalid option -- '%c'";
const char kNoArgumentAllowed[] = "option '--%s' doesn't allow an argument";
const char kOneFolderAtMost[] = "one FOLDER at most";
const char kChooserTakesNoFolder[] = "--choose-folder takes no FOLDER";

// The long options' values, beside the short ones' letters.
constexpr int kChooseFolder = 256;
constexpr option kOptions[] = {
    {"choose-folder", no_argument, nullptr, kChooseFolder},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

__attribute__((format(printf, 1, 2))) QByteArray formatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    QByteArray text(std::vsnprintf(nullptr, 0, format, arguments), '\0');
    std::vsnprintf(text.data(), static_cast<std::size_t>(text.size()) + 1, format, again);
    va_end(again);
    va_end(arguments);
    return text;
}

// What getopt_long leaves as an unknown long option: one that no option's
// name starts with, or one that several do ("--=x").
QByteArray unknownLongOption(const char* typed)
{
    const std::string_view name = std::string_view(typed + 2).substr(0, std::strcspn(typed + 2, "="));
    QByteArray possibilities;
    int count = 0;
    for (const option& known : kOptions) {
        if (known.name != nullptr && std::string_view(known.name).starts_with(name)) {
            possibilities += formatted(kPossibility, known.name);
            ++count;
        }
    }
    return count > 1 ? formatted(kAmbiguousOption, typed) + possibilities : formatted(kUnrecognizedOption, typed);
}

const char* longName(int value)
{
    for (const option& known : kOptions)
        if (known.val == value)
            return known.name;
    return "";
}

CommandLine rejected(QByteArray error)
{
    CommandLine command;
    command.action = CommandLine::Action::Reject;
    command.error = std::move(error);
    return command;
}

} // namespace

// glibc's getopt_long: options anywhere before "--", short ones compacted
// ("-hv"), long ones by any unambiguous prefix ("--vers"). The bytes are
// kept as they are, so a folder name that is not UTF-8 reaches chdir()
// unchanged.
CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine command;
    if (argc < 1)
        return command;
    // getopt_long moves the folders behind the options in what it is given.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(const_cast<char*>(argv[i]));
    arguments.push_back(nullptr);
    opterr = 0;
    // From the start, whatever a parse before left.
    optind = 0;
    bool help = false;
    bool version = false;
    for (int found; (found = ::getopt_long(argc, arguments.data(), "hv", kOptions, nullptr)) != -1;) {
        switch (found) {
        case 'h':
            help = true;
            break;
        case 'v':
            version = true;
            break;
        case kChooseFolder:
            command.chooseFolder = true;
            break;
        default:
            // An unknown long option leaves optopt 0 and optind past it; a
            // known one given a value leaves its value in optopt.
            if (optopt == 0)
                return rejected(unknownLongOption(arguments[static_cast<std::size_t>(optind) - 1]));
            if (*longName(optopt) != '\0')
                return rejected(formatted(kNoArgumentAllowed, longName(optopt)));
            return rejected(formatted(kInvalidOption, optopt));
        }
    }
    const std::vector<char*> folders(arguments.begin() + optind, arguments.end() - 1);

    if (help) {
        command.action = CommandLine::Action::ShowHelp;
        return command;
    }
    if (version) {
        command.action = CommandLine::Action::ShowVersion;
        return command;
    }
    if (folders.size() > 1)
        return rejected(kOneFolderAtMost);
    if (command.chooseFolder && !folders.empty())
        return rejected(kChooserTakesNoFolder);
    if (!folders.empty())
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
    if (::chdir(folder.constData()) != 0)
        return errno;
    // Entered but not read (mode 311), it would show an empty list and no
    // word of why.
    const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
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
