// Each case forks and runs tudod::run() in the child, as main() does, with
// its standard output and error in files: run() makes its own
// QApplication, which a process may make only once. The child has no
// display unless the case needs a window, so a window attempted where none
// is wanted ends the child with the no-display status, and any other GUI
// object made before the QApplication aborts it.
#include "app/application.h"
#include "app/bare_session.h"
#include "app/confinement.h"
#include "app/display.h"
#include "tests/as_learner.h"
#include "ui/tform1.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The test program stands where an installed one would, in bin/ of a
// layout of its own with the examples, the build's catalogues and the
// learner's locales beside it; the learner's run is of a copy of that
// layout (tests/learners_copy.sh).
fs::path layoutPath(const char* fromProgram)
{
    return fs::read_symlink("/proc/self/exe").parent_path() / fromProgram;
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// What the child reports beyond the window, or does once it is up.
struct Hooks {
    // The threads the process had when it confined itself.
    bool confinement = false;
    // The bare session's settings as Qt finds them when it starts.
    bool sessionAtQtsStart = false;
    // Qt's set-up changes the collation locale to Hungarian, as it changes
    // the environment, in a way the file names' order shows.
    bool collationChangedByQt = false;
    // A fault once the window has posed.
    enum class Fault { None, QtsFatalMessage, Abort } faultOnceUp = Fault::None;
    // The folder chosen in Qt's folder chooser; none: Cancel.
    std::string chosenInQtsChooser;
    // A question file saved here once the window has posed, by a process
    // of the test's own (the program's may write nothing); the list is
    // reported again once it shows, or when it never does.
    std::string savedOnceUp;
};
Hooks hooks;
// Told a byte when the file is to be saved.
int saveNow = -1;

// The test's saver, forked before the program confines itself: waits for
// the word, saves the file by rename as editors do, and ends.
void startSaver(const std::string& path)
{
    int ends[2];
    if (::pipe(ends) != 0)
        ::_exit(97);
    if (::fork() == 0) {
        ::close(ends[1]);
        char byte;
        if (::read(ends[0], &byte, 1) == 1) {
            std::ofstream(path + ".tmp", std::ios::binary) << "Saved later\r\n";
            std::rename((path + ".tmp").c_str(), path.c_str());
        }
        ::_exit(0);
    }
    ::close(ends[0]);
    saveNow = ends[1];
}

std::string listedIn(const QAbstractItemModel& names)
{
    std::string listed;
    for (int row = 0; row < names.rowCount(); ++row)
        listed += ' ' + names.index(row, 0).data().toString().toStdString();
    return listed;
}

const char* orUnset(const char* value)
{
    return value != nullptr ? value : "(unset)";
}

// The chooser's controls that would make, rename or delete a folder, and
// whether each is shown and can be used.
std::string foldersControls(const QFileDialog& chooser)
{
    std::string found;
    for (const QAction* action : chooser.findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (name == QLatin1String("qt_new_folder_action") || name == QLatin1String("qt_rename_action")
            || name == QLatin1String("qt_delete_action"))
            found += ' ' + name.toStdString() + (action->isEnabled() ? " enabled" : " disabled");
    }
    if (const auto* button = chooser.findChild<QWidget*>(QStringLiteral("newFolderButton")))
        found += std::string(" newFolderButton") + (button->isVisibleTo(&chooser) ? " shown" : " hidden")
            + (button->isEnabled() ? " enabled" : " disabled");
    return found;
}

// The window, once drill start has run: its direction (which Qt's -reverse
// would turn), the listed names and the task of the first one posed. Any
// message box is answered with OK, its text reported; Qt's folder chooser
// is cancelled, the caption of its Cancel reported. Lines go to standard
// output for the parent to compare.
void reportWindow()
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, polls = 0, posed = false]() mutable {
        // A guard against a hang, not a time limit under test.
        if (++polls > 3000) {
            std::puts("nothing came");
            QApplication::exit(1);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::printf("box: %s\n", box->text().toUtf8().constData());
            box->button(QMessageBox::Ok)->click();
            return;
        }
        if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            const auto* buttons = chooser->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            std::printf("chooser's cancel: %s\n",
                        buttons->button(QDialogButtonBox::Cancel)->text().toUtf8().constData());
            std::printf("chooser's folder controls:%s\n", foldersControls(*chooser).c_str());
            if (hooks.chosenInQtsChooser.empty()) {
                chooser->reject();
            } else {
                chooser->setDirectory(QString::fromStdString(hooks.chosenInQtsChooser));
                // Its own accept(), which takes the folder shown.
                static_cast<QDialog*>(chooser)->accept();
            }
            return;
        }
        if (posed)
            return;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TForm1*>(widget);
            if (form == nullptr || !form->hasActivated() || !form->drill().listings().listed())
                continue;
            posed = true;
            auto* list = form->findChild<QListView*>(QStringLiteral("FileListBox1"));
            const QAbstractItemModel* names = list->model();
            std::printf("title: %s\n%s\nlist:%s\n", form->windowTitle().toUtf8().constData(),
                        form->isRightToLeft() ? "right to left" : "left to right", listedIn(*names).c_str());
            list->setCurrentIndex(names->index(0, 0));
            // From the loop, so that this poll answers the error box that
            // the pose may show meanwhile.
            QTimer::singleShot(0, form, [form, names] {
                form->FileListBox1DblClick();
                while (form->drill().reading())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
                std::printf("task: %s\n",
                            form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text().toUtf8().constData());
                if (saveNow >= 0) {
                    const int before = names->rowCount();
                    const char byte = 1;
                    if (::write(saveNow, &byte, 1) != 1)
                        std::puts("the saver was not told");
                    // A guard against a hang: a watched folder shows it
                    // within a second or so.
                    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (names->rowCount() == before && std::chrono::steady_clock::now() < giveUp)
                        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
                    std::printf("list once saved:%s\n", listedIn(*names).c_str());
                }
                if (hooks.confinement)
                    std::printf("threads when confined: %d; Mesa's shader cache off: %s\n",
                                tudod::processConfinement().threads, orUnset(std::getenv("MESA_SHADER_CACHE_DISABLE")));
                std::fflush(stdout);
                if (hooks.faultOnceUp == Hooks::Fault::QtsFatalMessage)
                    qFatal("a fault once the window is up");
                if (hooks.faultOnceUp == Hooks::Fault::Abort)
                    std::abort();
                QApplication::quit();
            });
            return;
        }
    });
    poll->start();
}

void reportWindowOnceRunning()
{
    // A thread started as the application is made, as Qt's X event thread
    // is, which the offscreen platform has not: a confinement made only
    // after that would count it.
    if (hooks.confinement)
        std::thread([] {
            for (;;)
                ::pause();
        }).detach();
    if (hooks.collationChangedByQt)
        ::setenv("LC_COLLATE", "hu_HU.UTF-8", 1);
    if (hooks.sessionAtQtsStart) {
        std::printf("at Qt's start: TMPDIR=%s DBUS_SESSION_BUS_ADDRESS=%s\n", orUnset(std::getenv("TMPDIR")),
                    orUnset(std::getenv("DBUS_SESSION_BUS_ADDRESS")));
        // Qt asks for it while the application is made, and may again
        // later: a warning held then, and one passed on at once.
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        QTimer::singleShot(0, [] { QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); });
    }
    QTimer::singleShot(0, reportWindow);
}

// A folder named "lassu-hibas" (missing) or "lassu-ures" (empty) answers,
// late, as those do: a while after the start has stopped waiting for it and
// shown the window. Any other is read as the program reads it.
drill::FolderReading readFolderLateWhereSlow(const drill::Descriptor& from, const std::string& path,
                                             drill::FileNameOrder order, std::shared_ptr<drill::QuestionFolder> into)
{
    const std::string name = fs::path(path).filename().string();
    if (name != "lassu-hibas" && name != "lassu-ures")
        return drill::readFolderAhead(from, path, std::move(order), std::move(into));
    const int failure = name == "lassu-hibas" ? ENOENT : 0;
    // An empty one is opened and held at once, as the program's own read
    // holds a folder before it lists it.
    if (failure == 0 && into)
        if (const int fd = ::openat(from.get(), path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0)
            into->hold(drill::Descriptor(fd));
    auto opened = std::make_shared<std::promise<int>>();
    auto names = std::make_shared<std::promise<std::vector<std::string>>>();
    drill::FolderReading reading{opened->get_future().share(), names->get_future()};
    std::thread([opened, names, failure] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        opened->set_value(failure);
        if (failure != 0)
            names->set_exception(std::make_exception_ptr(drill::FolderError(failure)));
        else
            names->set_value({});
    }).detach();
    return reading;
}

// None: no display and no platform forced. Unreachable: an X display that
// no server answers.
enum class Display { None, Offscreen, Unreachable };

struct Start {
    std::vector<std::string> arguments;
    Display display = Display::None;
    // Run as a learner runs it, without root's power over files.
    bool asLearner = false;
    // The chooser's answers, one an ask, then Cancel; it reports that it
    // was asked, and where.
    std::vector<std::string> choices;
    // Qt's own folder chooser in place of the answers.
    bool qtsChooser = false;
    // The folder the program starts in, within the test's.
    std::string in = ".";
    // Set for the program beside the test's pinned locale.
    std::vector<std::pair<std::string, std::string>> environment;
    // The learner's locale, for LANG and LC_ALL; the suite's C.UTF-8 when empty.
    std::string locale;
    Hooks hooks;
    // Unset, beside DISPLAY and the others that every case unsets.
    std::vector<std::string> unset;
};

Start noDisplay(std::vector<std::string> arguments)
{
    Start how;
    how.arguments = std::move(arguments);
    return how;
}

Start unreachable(std::vector<std::string> arguments)
{
    Start how = noDisplay(std::move(arguments));
    how.display = Display::Unreachable;
    return how;
}

Start offscreen(std::vector<std::string> arguments, std::vector<std::string> choices = {})
{
    Start how = noDisplay(std::move(arguments));
    how.display = Display::Offscreen;
    how.choices = std::move(choices);
    return how;
}

Start asLearner(Start how)
{
    how.asLearner = true;
    return how;
}

Start startedIn(std::string folder, Start how)
{
    how.in = std::move(folder);
    return how;
}

Start with(std::vector<std::pair<std::string, std::string>> environment, Start how)
{
    how.environment = std::move(environment);
    return how;
}

Start inLocale(const char* locale, Start how)
{
    how.locale = locale;
    return how;
}

class StartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/tudod-start.XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        base_ = name;
        fs::create_directories(base_ / "home");
        fs::create_directories(base_ / "runtime");
        fs::permissions(base_ / "runtime", fs::perms::owner_all);
        fs::create_directories(base_ / "runtime-nobody");
        fs::permissions(base_ / "runtime-nobody", fs::perms::owner_all);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown((base_ / "runtime-nobody").c_str(), kNobody, kNobody), 0);
        }
        fs::create_directories(base_ / "kerdesek");
        writeFile(base_ / "kerdesek" / "b.txt", "Second\r\ncrib\r\n");
        writeFile(base_ / "kerdesek" / "a.txt", "First task\r\ncrib\r\n");
        fs::create_directories(base_ / "zart");
        writeFile(base_ / "zart" / "c.txt", "Locked\r\n");
        fs::permissions(base_ / "zart", fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(base_ / "tiltott");
        writeFile(base_ / "tiltott" / "a.txt", "Forbidden\r\ncrib\r\n");
        writeFile(base_ / "tiltott" / "b.txt", "Allowed\r\ncrib\r\n");
        fs::permissions(base_ / "tiltott" / "a.txt", fs::perms::none);
        // Entered, but its names cannot be read: mode 311.
        fs::create_directories(base_ / "olvashatatlan");
        writeFile(base_ / "olvashatatlan" / "a.txt", "Hidden\r\n");
        fs::permissions(base_ / "olvashatatlan",
                        fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec
                            | fs::perms::others_exec);
        // A learner who is not the owner still gets in: mkdtemp made it 0700.
        fs::permissions(base_,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                            | fs::perms::others_exec);
        writeFile(base_ / "file.txt", "Not a folder\r\n");
        writeFile(base_ / "here.txt", "Here\r\n");
        // Named like one of Qt's own options.
        fs::create_directories(base_ / "-reverse");
        writeFile(base_ / "-reverse" / "r.txt", "Reversed?\r\n");
        // No question here: a note, and a folder named like one.
        fs::create_directories(base_ / "ures" / "mappa.txt");
        writeFile(base_ / "ures" / "jegyzet.md", "Not a question\n");
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(base_ / "zart", fs::perms::owner_all, ignored);
        fs::permissions(base_ / "olvashatatlan", fs::perms::owner_all, ignored);
        fs::remove_all(base_, ignored);
    }

    // Runs the program in base_ as the case says.
    Outcome start(const Start& how)
    {
        const fs::path out = base_ / "stdout";
        const fs::path err = base_ / "stderr";
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            if (std::freopen(out.c_str(), "w", stdout) == nullptr || std::freopen(err.c_str(), "w", stderr) == nullptr)
                ::_exit(98);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            ::setenv("HOME", (base_ / "home").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (base_ / "runtime").c_str(), 1);
            if (how.display == Display::Offscreen) {
                ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
                qAddPreRoutine(reportWindowOnceRunning);
            }
            // No X server listens at 65534: the highest display number.
            if (how.display == Display::Unreachable)
                ::setenv("DISPLAY", ":65534", 1);
            if (!how.locale.empty()) {
                ::setenv("LOCPATH", layoutPath(TUDOD_TEST_LOCALES_FROM_PROGRAM).c_str(), 1);
                ::setenv("LANG", how.locale.c_str(), 1);
                ::setenv("LC_ALL", how.locale.c_str(), 1);
                ::unsetenv("LANGUAGE");
            }
            for (const auto& [name, value] : how.environment)
                ::setenv(name.c_str(), value.c_str(), 1);
            for (const std::string& name : how.unset)
                ::unsetenv(name.c_str());
            hooks = how.hooks;
            if (!hooks.savedOnceUp.empty())
                startSaver(hooks.savedOnceUp);
            if (::chdir((base_ / how.in).c_str()) != 0 || (how.asLearner && !becomeLearner()))
                ::_exit(99);
            // Qt wants a runtime folder of the user's own.
            if (::getuid() == kNobody)
                ::setenv("XDG_RUNTIME_DIR", (base_ / "runtime-nobody").c_str(), 1);
            std::vector<char*> argv{const_cast<char*>("tudod")};
            for (const std::string& argument : how.arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            std::size_t asked = 0;
            const auto answers = [&how, &asked](const QString& startFolder) {
                // Asked again once the window is up, it says so.
                const QWidgetList shown = QApplication::topLevelWidgets();
                const bool overTheWindow = std::any_of(shown.begin(), shown.end(), [](const QWidget* widget) {
                    return qobject_cast<const TForm1*>(widget) != nullptr && widget->isVisible();
                });
                std::printf("chooser at: %s%s\n", startFolder.toUtf8().constData(),
                            overTheWindow ? " (over the window)" : "");
                return asked < how.choices.size() ? QString::fromStdString(how.choices[asked++]) : QString();
            };
            const int status = tudod::run(static_cast<int>(argv.size() - 1), argv.data(), tudod::RunMode::Normal,
                                          how.qtsChooser ? tudod::FolderChooser(tudod::chooseFolderWithDialog)
                                                         : tudod::FolderChooser(answers),
                                          {}, readFolderLateWhereSlow);
            std::fflush(nullptr);
            ::_exit(status);
        }
        Outcome outcome;
        int wstatus = 0;
        if (child < 0 || ::waitpid(child, &wstatus, 0) != child)
            return outcome;
        outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        outcome.out = readAll(out);
        outcome.err = readAll(err);
        return outcome;
    }

    fs::path base_;
};

// Qt's platform plugins may say things of their own on standard error; the
// program's lines all start with its name.
std::string programLines(const std::string& err)
{
    std::istringstream lines(err);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("tudod", 0) == 0 || line.rfind("Try ", 0) == 0)
            kept += line + '\n';
    return kept;
}

struct Case {
    const char* name;
    Start how;
    int status;
    std::string out;
    std::string err;
};

void expect(const Outcome& outcome, const Case& row)
{
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_EQ(outcome.out, row.out);
    EXPECT_EQ(row.how.display == Display::Offscreen ? programLines(outcome.err) : outcome.err, row.err);
}

// What the test reports of Qt's folder chooser: nothing in it that would
// make, rename or delete a folder is shown and enabled.
const std::string kReadOnlyChooser = "chooser's folder controls: qt_rename_action disabled qt_delete_action disabled "
                                     "qt_new_folder_action disabled newFolderButton hidden disabled\n";

const std::string kWindowInKerdesek = "title: Tudod a Vartonit?\nleft to right\nlist: a.txt b.txt\ntask: First task\n";

TEST_F(StartTest, FolderArgument)
{
    const Case cases[] = {
        {"no folder: the current one, nothing asked", offscreen({}), 0,
         "title: Tudod a Vartonit?\nleft to right\nlist: file.txt here.txt\ntask: Not a folder\n", ""},
        {"a folder of question files: listed bare, posed from there", offscreen({"kerdesek"}), 0, kWindowInKerdesek,
         ""},
        {"a missing folder", noDisplay({"nincs"}), 2, "",
         "tudod: cannot open folder 'nincs': No such file or directory\n"},
        {"a plain file", noDisplay({"file.txt"}), 2, "", "tudod: cannot open folder 'file.txt': Not a directory\n"},
        {"an empty name", noDisplay({""}), 2, "", "tudod: cannot open folder '': No such file or directory\n"},
        {"a name not in UTF-8, byte for byte", noDisplay({"k\xe9rd\xe9s"}), 2, "",
         "tudod: cannot open folder 'k\xe9rd\xe9s': No such file or directory\n"},
        {"a folder that fails once the window is up: the error box, and the list stays empty",
         offscreen({"lassu-hibas"}), 0,
         "box: Cannot open folder 'lassu-hibas': No such file or directory.\ntitle: Tudod a Vartonit?\nleft to "
         "right\nlist:\nbox: List index out of bounds (-1)\ntask: \n",
         ""},
        {"after --, a folder named like Qt's -reverse is drilled, and Qt does not take it",
         offscreen({"--", "-reverse"}), 0, "title: Tudod a Vartonit?\nleft to right\nlist: r.txt\ntask: Reversed?\n",
         ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        expect(start(row.how), row);
    }
}

TEST_F(StartTest, OptionsNeedNoDisplay)
{
    const std::string hint = "Try 'tudod --help' for more information.\n";
    const Case cases[] = {
        {"--version", noDisplay({"--version"}), 0, "tudod " TUDOD_VERSION "\n", ""},
        {"-v", noDisplay({"-v"}), 0, "tudod " TUDOD_VERSION "\n", ""},
        {"--vers: a long option by a prefix", noDisplay({"--vers"}), 0, "tudod " TUDOD_VERSION "\n", ""},
        {"--v: its shortest prefix", noDisplay({"--v"}), 0, "tudod " TUDOD_VERSION "\n", ""},
        {"after a folder, as GNU programs take it", noDisplay({"kerdesek", "--version"}), 0,
         "tudod " TUDOD_VERSION "\n", ""},
        {"--choose: the chooser by a prefix, which needs a display", noDisplay({"--choose"}), 3, "",
         "tudod: cannot open the window: no display (DISPLAY and WAYLAND_DISPLAY are unset)\n"},
        {"a prefix with a folder", noDisplay({"--choose", "kerdesek"}), 2, "",
         "tudod: --choose-folder takes no FOLDER\n" + hint},
        {"a prefix with a value: the option named in full", noDisplay({"--he=x"}), 2, "",
         "tudod: option '--help' doesn't allow an argument\n" + hint},
        {"longer than the option's name", noDisplay({"--versions"}), 2, "",
         "tudod: unrecognized option '--versions'\n" + hint},
        {"a prefix of every option", noDisplay({"--=x"}), 2, "",
         "tudod: option '--=x' is ambiguous; possibilities: '--choose-folder' '--follow' '--round' '--help' "
         "'--version'\n"
             + hint},
        {"Qt's -platform is no option here", noDisplay({"-platform", "xcb"}), 2, "",
         "tudod: invalid option -- 'p'\n" + hint},
        {"an unknown long option, named as typed", noDisplay({"--bogus"}), 2, "",
         "tudod: unrecognized option '--bogus'\n" + hint},
        {"an unknown long option with a value", noDisplay({"--bogus=1"}), 2, "",
         "tudod: unrecognized option '--bogus=1'\n" + hint},
        {"an unknown short option, before a folder", noDisplay({"-x", "kerdesek"}), 2, "",
         "tudod: invalid option -- 'x'\n" + hint},
        {"an unknown short option among known ones", noDisplay({"-vx"}), 2, "",
         "tudod: invalid option -- 'x'\n" + hint},
        {"a value for an option that takes none", noDisplay({"--help=all"}), 2, "",
         "tudod: option '--help' doesn't allow an argument\n" + hint},
        {"a lone dash is a folder", noDisplay({"-"}), 2, "",
         "tudod: cannot open folder '-': No such file or directory\n"},
        {"two folders", noDisplay({"kerdesek", "zart"}), 2, "", "tudod: one FOLDER at most\n" + hint},
        {"the chooser and a folder", noDisplay({"--choose-folder", "kerdesek"}), 2, "",
         "tudod: --choose-folder takes no FOLDER\n" + hint},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        expect(start(row.how), row);
    }
}

// Over ssh without X forwarding: one line and a status of its own, before
// any GUI object is made, rather than Qt's abort.
TEST_F(StartTest, NoWindowToOpen)
{
    const std::string none = "tudod: cannot open the window: no display (DISPLAY and WAYLAND_DISPLAY are unset)\n";
    const Case cases[] = {
        {"no display, the current folder", noDisplay({}), 3, "", none},
        {"no display, a folder of questions", noDisplay({"kerdesek"}), 3, "", none},
        {"no display, the chooser: not asked", noDisplay({"--choose-folder"}), 3, "", none},
        {"no display, a followed folder", noDisplay({"--follow", "kerdesek"}), 3, "", none},
        {"no display, the menu's start", noDisplay({"--choose-folder", "--follow"}), 3, "", none},
        {"a folder that cannot be entered is told first", noDisplay({"nincs"}), 2, "",
         "tudod: cannot open folder 'nincs': No such file or directory\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        expect(start(row.how), row);
    }
}

// Qt gives up on a display it cannot reach: the one line names the cause,
// Qt's first complaint, without Qt's abort and its advice to reinstall, also
// where Qt's own count of QT_FATAL_WARNINGS or QT_FATAL_CRITICALS ends it at
// some other message.
TEST_F(StartTest, AnUnreachableDisplay)
{
    const std::string cause = "could not connect to display :65534\n";
    const Case cases[] = {
        {"the cause alone", unreachable({"kerdesek"}), 3, "", "tudod: cannot open the window: " + cause},
        {"QT_FATAL_WARNINGS=1: Qt ends it at the complaint", with({{"QT_FATAL_WARNINGS", "1"}}, unreachable({})), 3, "",
         "tudod: cannot open the window: " + cause},
        {"QT_FATAL_WARNINGS=2: as Qt counts", with({{"QT_FATAL_WARNINGS", "2"}}, unreachable({})), 3, "",
         "tudod: cannot open the window: " + cause},
        {"QT_FATAL_WARNINGS=-1", with({{"QT_FATAL_WARNINGS", "-1"}}, unreachable({})), 3, "",
         "tudod: cannot open the window: " + cause},
        {"QT_FATAL_CRITICALS=1", with({{"QT_FATAL_CRITICALS", "1"}}, unreachable({})), 3, "",
         "tudod: cannot open the window: " + cause},
        {"Hungarian: the program's words in it, Qt's as Qt says them", inLocale("hu_HU.UTF-8", unreachable({})), 3, "",
         "tudod: nem nyitható meg az ablak: " + cause},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        expect(start(row.how), row);
    }
}

// Where the platform asked for is not installed, Qt's list of those it has
// is what helps: it follows, in the same line, without the advice.
TEST_F(StartTest, AMissingPlatformPlugin)
{
    const Outcome missing = start(with({{"QT_QPA_PLATFORM", "nincs-ilyen"}}, noDisplay({"kerdesek"})));
    EXPECT_EQ(missing.status, 3) << missing.err;
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(
        missing.err.rfind("tudod: cannot open the window: Could not find the Qt platform plugin \"nincs-ilyen\"", 0),
        0u)
        << missing.err;
    EXPECT_NE(missing.err.find("; Available platform plugins are: "), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("offscreen"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find("Reinstalling"), std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find('\n'), missing.err.size() - 1) << missing.err;
}

// Qt's X event thread already speaks while the application is made: what
// any thread says is held, and passed on once, also what comes while the
// held messages are being let go.
TEST(HeldMessages, NoneIsLostOnAnyThread)
{
    static std::atomic<int> passedOn{0};
    const QtMessageHandler outer =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            if (text == QLatin1String("said"))
                ++passedOn;
        });
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::atomic<int> said{0};
    {
        tudod::WindowOpening opening;
        qWarning("said");
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&said] {
                for (int k = 0; k < kEach; ++k) {
                    qWarning("said");
                    ++said;
                }
            });
        while (said < kThreads * kEach / 2)
            std::this_thread::yield();
        EXPECT_EQ(passedOn, 0);
        opening.opened();
        for (std::thread& thread : threads)
            thread.join();
    }
    qInstallMessageHandler(outer);
    EXPECT_EQ(passedOn, kThreads * kEach + 1);
}

// In a Wayland session the window opens through XWayland where it runs;
// the learner's own QT_QPA_PLATFORM always wins.
TEST(WindowSystem, ChosenFromTheSession)
{
    struct Row {
        const char* name;
        const char* display;
        const char* waylandDisplay;
        const char* platform;
        const char* chosen;
        bool missing;
    };
    const Row rows[] = {
        {"X11 only: xcb", ":0", nullptr, nullptr, "xcb", false},
        {"Wayland with XWayland: XWayland first", ":0", "wayland-0", nullptr, "xcb;wayland", false},
        {"Wayland without XWayland: Wayland", nullptr, "wayland-0", nullptr, "wayland", false},
        {"empty values count as unset", "", "wayland-0", "", "wayland", false},
        {"the learner's platform wins over Wayland", ":0", "wayland-0", "wayland", "", false},
        {"the learner's platform wins where there is no display", nullptr, nullptr, "offscreen", "", false},
        {"nothing at all: no window", nullptr, nullptr, nullptr, "", true},
        {"empty values only: no window", "", "", "", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const tudod::WindowSystem chosen = tudod::chooseWindowSystem(row.display, row.waylandDisplay, row.platform);
        EXPECT_EQ(chosen.platform.toStdString(), row.chosen);
        EXPECT_EQ(!chosen.missing.isEmpty(), row.missing);
    }
}

TEST_F(StartTest, HelpNamesTheArgumentTheOptionsAndTheFileFormat)
{
    for (const char* option : {"--help", "-h", "--he"}) {
        SCOPED_TRACE(option);
        const Outcome outcome = start(noDisplay({option}));
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out.rfind("Usage: tudod [OPTION] [FOLDER]\n", 0), 0u) << outcome.out;
        for (const char* part : {"  FOLDER ", "  --choose-folder ", "  --follow ", "  --round ", "  -h, --help ",
                                 "  -v, --version ", "first line", "CR LF", "UTF-8", "Windows-1250",
                                 "Exit status:", "  0  ", "  2  ", "  3  no display", "tudod(1)"})
            EXPECT_NE(outcome.out.find(part), std::string::npos) << part;
    }
}

// The words on the terminal follow the learner's locale; the catalogues are
// the layout's in every case, found as the program finds its own, so an
// English row shows that they are left alone where the locale is not
// Hungarian.
TEST_F(StartTest, TheTerminalSpeaksTheLearnersLanguage)
{
    const std::string none = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    const Case cases[] = {
        {"a missing folder, Hungarian", inLocale("hu_HU.UTF-8", noDisplay({"nincs"})), 2, "",
         "tudod: nem nyitható meg a(z) „nincs” mappa: Nincs ilyen fájl vagy könyvtár\n"},
        {"a missing folder, English", inLocale("en_US.UTF-8", noDisplay({"nincs"})), 2, "",
         "tudod: cannot open folder 'nincs': No such file or directory\n"},
        {"no display, Hungarian", inLocale("hu_HU.UTF-8", noDisplay({"kerdesek"})), 3, "",
         "tudod: nem nyitható meg az ablak: nincs kijelző (sem a DISPLAY, sem a WAYLAND_DISPLAY nincs beállítva)\n"},
        {"no display, English", inLocale("en_US.UTF-8", noDisplay({"kerdesek"})), 3, "",
         "tudod: cannot open the window: " + none + "\n"},
        {"the version is the same in any language", inLocale("hu_HU.UTF-8", noDisplay({"--version"})), 0,
         "tudod " TUDOD_VERSION "\n", ""},
        {"an unknown option and the hint, Hungarian", inLocale("hu_HU.UTF-8", noDisplay({"--bogus"})), 2, "",
         "tudod: ismeretlen kapcsoló: „--bogus”\nTovábbi információért add ki a „tudod --help” parancsot.\n"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        expect(start(row.how), row);
    }

    struct Help {
        const char* locale;
        std::vector<const char*> parts;
        std::vector<const char*> absent;
    };
    const Help helps[] = {
        {"hu_HU.UTF-8",
         {"Használat: tudod [KAPCSOLÓ] [MAPPA]\n", "\nArgumentumok:\n  MAPPA ", "\nKapcsolók:\n  --choose-folder  ",
          "  -h, --help       kiírja ezt a súgót, és kilép\n", "\nA kérdésfájl ", "\nKilépési állapot:\n  0  ",
          "\nTovábbi részletek a tudod(1) kézikönyvoldalon.\n"},
         {"Usage", "Arguments:", "Options:", "question file", "Exit status:", "See tudod(1)"}},
        {"en_US.UTF-8",
         {"Usage: tudod [OPTION] [FOLDER]\n", "\nArguments:\n  FOLDER ", "\nOptions:\n  --choose-folder  ",
          "\nExit status:\n  0  ", "\nSee tudod(1) for more.\n"},
         {"Használat", "Kapcsolók"}},
    };
    for (const Help& help : helps) {
        SCOPED_TRACE(help.locale);
        const Outcome outcome = start(inLocale(help.locale, noDisplay({"--help"})));
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out.rfind(help.parts.front(), 0), 0u) << outcome.out;
        for (const char* part : help.parts)
            EXPECT_NE(outcome.out.find(part), std::string::npos) << part;
        for (const char* part : help.absent)
            EXPECT_EQ(outcome.out.find(part), std::string::npos) << part;
    }
}

TEST_F(StartTest, TheMenusChooser)
{
    const std::string asked = "chooser at: " + (base_ / "home").string() + "\n";
    const std::string missing = (base_ / "nincs").string();
    const std::string kerdesek = (base_ / "kerdesek").string();
    const std::string empty = (base_ / "ures").string();
    const std::string askedAgain = "chooser at: " + empty + "\n";
    const std::string askedAtTheParent = "chooser at: " + base_.string() + "\n";
    // The test program stands where an installed one would, with examples
    // beside it: the box names them.
    const auto noQuestionsIn = [](const std::string& folder) {
        return "box: Ebben a mappában nincs kérdésfájl (.txt):\n" + folder
            + "\n\nVálassz egy másik mappát!\n\nPéldakérdéseket itt találsz:\n"
            + fs::canonical(layoutPath(TUDOD_EXAMPLES_FROM_PROGRAM)).string() + "\n";
    };
    const std::string noQuestions = noQuestionsIn(empty);
    const std::string lateEmpty = (base_ / "lassu-ures").string();
    const std::string lateMissing = (base_ / "lassu-hibas").string();
    const Case cases[] = {
        {"Cancel: no window, status 0", offscreen({"--choose-folder"}), 0, asked, ""},
        {"a choice is drilled as a folder argument", offscreen({"--choose-folder"}, {kerdesek}), 0,
         asked + kWindowInKerdesek, ""},
        {"a choice that cannot be entered: the error box, asked again at its parent; the next choice is drilled",
         offscreen({"--choose-folder"}, {missing, kerdesek}), 0,
         asked + "box: Cannot open folder '" + missing + "': No such file or directory.\n" + askedAtTheParent
             + kWindowInKerdesek,
         ""},
        {"a choice without question files: the box, asked again there; the next choice is drilled",
         offscreen({"--choose-folder"}, {empty, kerdesek}), 0, asked + noQuestions + askedAgain + kWindowInKerdesek,
         ""},
        {"Cancel on the second ask: no window, status 0", offscreen({"--choose-folder"}, {empty}), 0,
         asked + noQuestions + askedAgain, ""},
        {"a choice that proves empty once the window is up: the box, asked again there; the next choice is drilled",
         offscreen({"--choose-folder"}, {lateEmpty, kerdesek}), 0,
         asked + noQuestionsIn(lateEmpty) + "chooser at: " + lateEmpty + " (over the window)\n" + kWindowInKerdesek,
         ""},
        {"a choice that fails once the window is up: the error box, asked again at its parent",
         offscreen({"--choose-folder"}, {lateMissing, kerdesek}), 0,
         asked + "box: Cannot open folder '" + lateMissing + "': No such file or directory.\nchooser at: "
             + base_.string() + " (over the window)\n" + kWindowInKerdesek,
         ""},
        {"Cancel once the window is up ends the start, status 0", offscreen({"--choose-folder"}, {lateEmpty}), 0,
         asked + noQuestionsIn(lateEmpty) + "chooser at: " + lateEmpty + " (over the window)\n", ""},
        {"Hungarian: the box of a choice that cannot be entered as Hungarian as the one without questions",
         inLocale("hu_HU.UTF-8", offscreen({"--choose-folder"}, {missing, empty})), 0,
         asked + "box: A(z) „" + missing + "” mappa nem nyitható meg: Nincs ilyen fájl vagy könyvtár.\n"
             + askedAtTheParent + noQuestions + askedAgain,
         ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        expect(start(row.how), row);
    }
}

// With --follow, the folder followed is the one drilled: also where the
// first choice proved empty only once the window was up, and the chooser
// asked again over it.
TEST_F(StartTest, TheMenusChoiceIsFollowed)
{
    const std::string asked = "chooser at: " + (base_ / "home").string() + "\n";
    const std::string kerdesek = (base_ / "kerdesek").string();
    const std::string lateEmpty = (base_ / "lassu-ures").string();
    const auto followed = [&](std::vector<std::string> choices) {
        Start how = offscreen({"--choose-folder", "--follow"}, std::move(choices));
        how.hooks.savedOnceUp = kerdesek + "/c.txt";
        return how;
    };
    const std::string savedShows = kWindowInKerdesek + "list once saved: a.txt b.txt c.txt\n";
    const Case cases[] = {
        {"the first choice drilled and followed", followed({kerdesek}), 0, asked + savedShows, ""},
        {"the choice made again over the window followed", followed({lateEmpty, kerdesek}), 0,
         asked + "box: Ebben a mappában nincs kérdésfájl (.txt):\n" + lateEmpty
             + "\n\nVálassz egy másik mappát!\n\nPéldakérdéseket itt találsz:\n"
             + fs::canonical(layoutPath(TUDOD_EXAMPLES_FROM_PROGRAM)).string() + "\nchooser at: " + lateEmpty
             + " (over the window)\n" + savedShows,
         ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove(base_ / "kerdesek" / "c.txt");
        fs::create_directories(base_ / "lassu-ures");
        expect(start(row.how), row);
    }
}

// The cases that meet the mode bits: the child gives up root's power over
// files before the program starts, so that the folder thread and the pose
// both meet them; as root it becomes the unprivileged learner, so these
// run in a ctest test of their own, from a copy of the layout that the
// learner can read (tests/start/CMakeLists.txt).
class AsLearner : public StartTest {};

TEST_F(AsLearner, FoldersTheLearnerMayNotRead)
{
    const Case cases[] = {
        {"a folder without the execute bit", asLearner(noDisplay({"zart"})), 2, "",
         "tudod: cannot open folder 'zart': Permission denied\n"},
        {"a folder that can be entered but not read", asLearner(noDisplay({"olvashatatlan"})), 2, "",
         "tudod: cannot open folder 'olvashatatlan': Permission denied\n"},
        {"started in a folder that cannot be read: the empty list",
         asLearner(startedIn("olvashatatlan", offscreen({}))), 0,
         "title: Tudod a Vartonit?\nleft to right\nlist:\nbox: List index out of bounds (-1)\ntask: \n", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        expect(start(row.how), row);
    }
}

TEST_F(AsLearner, AFileTheLearnerMayNotReadIsListedAndRefused)
{
    const Case row{"posing it shows the error box", asLearner(offscreen({"tiltott"})), 0,
                   "title: Tudod a Vartonit?\nleft to right\nlist: a.txt b.txt\nbox: File access denied.\ntask: \n",
                   ""};
    expect(start(row.how), row);
}

// The Hungarian row reads the catalogues and the locale as the learner.
TEST_F(AsLearner, TheMenusChooserOnAFolderThatCannotBeRead)
{
    const std::string asked = "chooser at: " + (base_ / "home").string() + "\n";
    const std::string askedAtTheParent = "chooser at: " + base_.string() + "\n";
    const std::string unreadable = (base_ / "olvashatatlan").string();
    const Case cases[] = {
        {"a choice that can be entered but not read: the error box, asked again at its parent",
         asLearner(offscreen({"--choose-folder"}, {unreadable})), 0,
         asked + "box: Cannot open folder '" + unreadable + "': Permission denied.\n" + askedAtTheParent, ""},
        {"Hungarian: the reason in it too",
         inLocale("hu_HU.UTF-8", asLearner(offscreen({"--choose-folder"}, {unreadable}))), 0,
         asked + "box: A(z) „" + unreadable + "” mappa nem nyitható meg: Engedély megtagadva.\n" + askedAtTheParent,
         ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        expect(start(row.how), row);
    }
}

// Qt's folder dialog lists folders on Qt's own threads, whose locks
// ThreadSanitizer cannot see in an uninstrumented Qt: not under it.
#ifndef __SANITIZE_THREAD__
TEST_F(StartTest, QtsChooserSpeaksTheDesktopsLanguage)
{
    Case row{
        "on a Hungarian desktop, the chooser's Cancel is Hungarian",
        with({{"LANG", "hu_HU.UTF-8"}, {"LC_ALL", "hu_HU.UTF-8"}, {"LANGUAGE", "hu"}}, offscreen({"--choose-folder"})),
        0, "chooser's cancel: Mégse\n" + kReadOnlyChooser, ""};
    row.how.qtsChooser = true;
    expect(start(row.how), row);
}

// Qt's own chooser, confined like the rest of the start: nothing in it
// makes, renames or deletes a folder, and a folder chosen in it is drilled.
TEST_F(StartTest, QtsChooserIsOneToReadWith)
{
    Case cases[] = {
        {"Cancel", offscreen({"--choose-folder"}), 0, "chooser's cancel: Cancel\n" + kReadOnlyChooser, ""},
        {"a folder chosen", offscreen({"--choose-folder"}), 0,
         "chooser's cancel: Cancel\n" + kReadOnlyChooser + kWindowInKerdesek, ""},
    };
    cases[1].how.hooks.chosenInQtsChooser = (base_ / "kerdesek").string();
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.how.qtsChooser = true;
        expect(start(row.how), row);
    }
}
#endif

// The process confines itself before Qt, GLib, D-Bus or the folder thread
// start a thread: one restriction then holds for every thread it has. Mesa,
// which could no longer write its shader cache, is told to keep none,
// unless the learner said otherwise.
TEST_F(StartTest, ConfinedBeforeItsFirstThread)
{
#ifdef __SANITIZE_THREAD__
    // ThreadSanitizer's run time has a thread of its own before the
    // program's first instruction.
    const std::string threads = "2";
#else
    const std::string threads = "1";
#endif
    for (const char* learners : {static_cast<const char*>(nullptr), "false"}) {
        SCOPED_TRACE(learners != nullptr ? learners : "not set");
        Start how = offscreen({"kerdesek"});
        how.hooks.confinement = true;
        if (learners != nullptr)
            how.environment = {{"MESA_SHADER_CACHE_DISABLE", learners}};
        else
            how.unset = {"MESA_SHADER_CACHE_DISABLE"};
        const Outcome outcome = start(how);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        if (outcome.out.find("threads when confined: 0;") != std::string::npos)
            GTEST_SKIP() << "this kernel has no Landlock";
        EXPECT_EQ(outcome.out,
                  kWindowInKerdesek + "threads when confined: " + threads
                      + "; Mesa's shader cache off: " + (learners != nullptr ? learners : "true") + "\n");
    }
}

// The orders of the folder's names are made before Qt's set-up changes the
// environment: where it changes the collation locale, neither the folder
// read ahead nor the followed one is sorted by it. In Hungarian, "cs" is a
// letter of its own, after "c" and so after "cz".
TEST_F(StartTest, TheOrdersAreMadeBeforeQtStarts)
{
    fs::create_directories(base_ / "betuk");
    writeFile(base_ / "betuk" / "csa.txt", "Cs first\r\n");
    writeFile(base_ / "betuk" / "cz.txt", "Cz second\r\n");
    const auto changedByQt = [](Start how) {
        how.hooks.collationChangedByQt = true;
        how.unset = {"LC_ALL", "LC_COLLATE"};
        return how;
    };
    const std::string window = "title: Tudod a Vartonit?\nleft to right\nlist: csa.txt cz.txt\ntask: Cs first\n";
    Case cases[] = {
        {"the folder read ahead", changedByQt(offscreen({"betuk"})), 0, window, ""},
        {"the folder followed", changedByQt(offscreen({"--follow", "betuk"})), 0,
         window + "list once saved: csa.txt cz.txt d.txt\n", ""},
    };
    cases[1].how.hooks.savedOnceUp = (base_ / "betuk" / "d.txt").string();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        fs::remove(base_ / "betuk" / "d.txt");
        expect(start(row.how), row);
    }
}

// Once the window is up, a fault ends the program as an abort, as a
// learner's crash reporter and a developer's debugger expect: not as a
// window that could not open.
TEST_F(StartTest, AFaultOnceTheWindowIsUpIsAnAbort)
{
    for (const Hooks::Fault fault : {Hooks::Fault::QtsFatalMessage, Hooks::Fault::Abort}) {
        SCOPED_TRACE(fault == Hooks::Fault::Abort ? "abort()" : "qFatal()");
        Start how = offscreen({"kerdesek"});
        how.hooks.faultOnceUp = fault;
        const Outcome outcome = start(how);
        EXPECT_EQ(outcome.status, 128 + SIGABRT) << outcome.err;
        EXPECT_EQ(outcome.out, kWindowInKerdesek);
        EXPECT_EQ(outcome.err.find("cannot open the window"), std::string::npos) << outcome.err;
    }
}

// A bare session, without a runtime folder or a bus: what keeps it
// unwritten is set before Qt starts, and Qt's words of the stand-in
// runtime folder never reach the learner.
TEST_F(StartTest, ABareSessionIsSetUpBeforeQtStarts)
{
    Start how = offscreen({"kerdesek"});
    how.unset = {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS", "TMPDIR"};
    how.hooks.sessionAtQtsStart = true;
    const Outcome outcome = start(how);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "at Qt's start: TMPDIR=/proc DBUS_SESSION_BUS_ADDRESS=disabled:\n" + kWindowInKerdesek);
    EXPECT_EQ(outcome.err.find("runtime"), std::string::npos) << outcome.err;
}

} // namespace

// Where the session has a bus, by its address or in its runtime folder,
// the program keeps it; elsewhere libdbus is told that there is none. The
// same for dconf.
TEST(BareSession, WhatTheSessionHasIsKept)
{
    const std::filesystem::path runtime =
        std::filesystem::temp_directory_path() / ("tudod-bus-" + std::to_string(::getpid()));
    std::filesystem::create_directories(runtime);
    const int bus = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (runtime / "bus").string();
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(bus, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::string withBus = runtime.string();
    const std::string withoutBus = std::filesystem::temp_directory_path().string();
    EXPECT_EQ(tudod::sessionBusInPlace("unix:path=/run/user/1000/bus", nullptr), "");
    EXPECT_EQ(tudod::sessionBusInPlace("", withBus.c_str()), "");
    EXPECT_EQ(tudod::sessionBusInPlace(nullptr, withBus.c_str()), "");
    EXPECT_EQ(tudod::sessionBusInPlace(nullptr, withoutBus.c_str()), "disabled:");
    EXPECT_EQ(tudod::sessionBusInPlace("", ""), "disabled:");
    EXPECT_EQ(tudod::sessionBusInPlace(nullptr, nullptr), "disabled:");
    ::close(bus);
    // dconf's flag file, where the desktop made it; elsewhere GSettings
    // reads from memory, unless the learner chose a back end.
    std::filesystem::create_directories(runtime / "dconf");
    std::ofstream(runtime / "dconf" / "user") << "\0\0";
    EXPECT_EQ(tudod::gsettingsBackendInPlace(nullptr, withBus.c_str()), "");
    EXPECT_EQ(tudod::gsettingsBackendInPlace("", withBus.c_str()), "");
    EXPECT_EQ(tudod::gsettingsBackendInPlace(nullptr, withoutBus.c_str()), "memory");
    EXPECT_EQ(tudod::gsettingsBackendInPlace(nullptr, nullptr), "memory");
    EXPECT_EQ(tudod::gsettingsBackendInPlace("dconf", nullptr), "");
    std::filesystem::remove_all(runtime);
}
