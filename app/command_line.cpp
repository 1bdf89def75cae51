#include "app/command_line.h"

#include "app/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace tudod {
namespace {

// What the command line answers, in one place, marked for the catalogues
// (app/messages.h). A wrong option is worded as glibc's getopt_long words
// it, but by the program, so that every line it writes is its own and in
// the learner's language: glibc's own catalogue lacks some of these texts.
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
       "  --choose-folder  ask for the folder with a folder chooser first\n"
       "  --follow         keep the list of files up to date with the folder\n"
       "  --round          pose every task once, then again those not judged solved\n"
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

const char* const kHint = N_("Try 'tudod --help' for more information.\n");
const char* const kUnrecognizedOption = N_("unrecognized option '%s'");
const char* const kAmbiguousOption = N_("option '%s' is ambiguous; possibilities:");
const char kPossibility[] = " '--%s'";
const char* const kInvalidOption = N_("invalid option -- '%c'");
const char* const kNoArgumentAllowed = N_("option '--%s' doesn't allow an argument");
const char* const kOneFolderAtMost = N_("one FOLDER at most");
const char* const kChooserTakesNoFolder = N_("--choose-folder takes no FOLDER");
// TRANSLATORS: the text of an error box; the reason follows.
const char* const kCannotOpenFolder = N_("Cannot open folder '%s': %s");

// The long options' values, beside the short ones' letters.
constexpr int kChooseFolder = 256;
constexpr int kFollow = 257;
constexpr int kRound = 258;
constexpr option kOptions[] = {
    {"choose-folder", no_argument, nullptr, kChooseFolder},
    {"follow", no_argument, nullptr, kFollow},
    {"round", no_argument, nullptr, kRound},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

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
    return count > 1 ? formatted(_(kAmbiguousOption), typed) + possibilities : formatted(_(kUnrecognizedOption), typed);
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
        case kFollow:
            command.follow = true;
            break;
        case kRound:
            command.round = true;
            break;
        default:
            // An unknown long option leaves optopt 0 and optind past it; a
            // known one given a value leaves its value in optopt.
            if (optopt == 0)
                return rejected(unknownLongOption(arguments[static_cast<std::size_t>(optind) - 1]));
            if (*longName(optopt) != '\0')
                return rejected(formatted(_(kNoArgumentAllowed), longName(optopt)));
            return rejected(formatted(_(kInvalidOption), optopt));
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
        return rejected(_(kOneFolderAtMost));
    if (command.chooseFolder && !folders.empty())
        return rejected(_(kChooserTakesNoFolder));
    if (!folders.empty())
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
        std::fprintf(stderr, "tudod: %s\n%s", command.error.constData(), _(kHint));
        return kUsageError;
    case CommandLine::Action::Run:
        break;
    }
    return 0;
}

QByteArray cannotOpenFolder(const QByteArray& folder, int errnoValue, Reader reader)
{
    if (reader == Reader::Terminal) {
        // The reason in the learner's language too, as the C library words it.
        return formatted(_("tudod: cannot open folder '%s': %s"), folder.constData(), std::strerror(errnoValue));
    }
    // A platform's box, so English; but where the catalogues speak the
    // learner's language, as the chooser's Hungarian boxes beside it do, in
    // that language, with the C library's reason in it too.
    const char* const english = kCannotOpenFolder;
    const char* const worded = _(kCannotOpenFolder);
    const char* reason = worded != english ? std::strerror(errnoValue) : ::strerrordesc_np(errnoValue);
    return formatted(worded, folder.constData(), reason != nullptr ? reason : "unknown error");
}

} // namespace tudod
