#include "app/application.h"

#include "app/bare_session.h"
#include "app/command_line.h"
#include "app/confinement.h"
#include "app/display.h"
#include "app/fonts.h"
#include "app/messages.h"
#include "app/translations.h"
#include "app/window_icon.h"
#include "drill/errors.h"
#include "drill/file_list.h"
#include "drill/folder_watch.h"
#include "drill/followed_folder.h"
#include "drill/state.h"
#include "ui/alt_f4.h"
#include "ui/background_reads.h"
#include "ui/boxes.h"
#include "ui/captions.h"
#include "ui/tform1.h"
#include "ui/unmaximized.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <variant>

namespace tudod {
namespace {

// The file the process runs from; argv[0] can name anything.
QString executablePath(const char* argv0)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length > 0)
        return QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(length)));
    return QFile::decodeName(argv0 != nullptr ? argv0 : "");
}

using Clock = std::chrono::steady_clock;

// How long the start waits for the learner's folder to answer before it
// shows the window without it: a folder that fails by then is told as
// today, on the terminal and with no window. Half of the second within
// which the window shows, the other half Qt's to show it.
constexpr std::chrono::milliseconds kFolderPatience{500};
// What the start waits before Qt's start-up: enough for a folder on a local
// disk, so that its failure is told before Qt's own of a display.
constexpr std::chrono::milliseconds kAtOnce{100};

// drill::readFolderAhead, of its overloads the one a FolderReader is.
drill::FolderReading readFolderOnItsThread(const drill::Descriptor& from, const std::string& path,
                                           drill::FileNameOrder order, std::shared_ptr<drill::QuestionFolder> into)
{
    return drill::readFolderAhead(from, path, std::move(order), std::move(into));
}

// The folder's errno, once it has answered by the deadline; 0 while it
// has not, or when it is open.
int failureBy(const drill::FolderReading& reading, Clock::time_point deadline)
{
    if (reading.opened.wait_until(deadline) != std::future_status::ready)
        return 0;
    return reading.opened.get();
}

// The one wording of a folder that cannot be opened, for the terminal's
// line and the error box's text alike.
std::runtime_error folderFailure(const QByteArray& folder, int failure, Reader reader)
{
    return std::runtime_error(cannotOpenFolder(folder, failure, reader).toStdString());
}

// The menu's start: asks for a folder, at home first, until the one chosen
// holds question files, each read on a thread of its own. One that answers
// within the patience is answered before any window shows; the window
// shows as soon as one does not, and that one's answer is told there when
// it lands: the error box, or the box of a folder without questions, and
// then the chooser again. The window would only show an empty list, and the
// menu's user has no terminal to learn why.
class FolderChoice {
public:
    FolderChoice(FolderChooser chooseFolder, FolderReader readFolder, const drill::Descriptor& startFolder,
                 std::shared_ptr<drill::QuestionFolder> folder)
        : chooseFolder_(std::move(chooseFolder)), readFolder_(std::move(readFolder)), startFolder_(startFolder),
          folder_(std::move(folder)), locale_(drill::collationLocale()),
          // Its answer says nothing for the error box: it tells its own.
          reads_([](const std::function<void()>& step) { step(); })
    {
        reads_.makeQuiet();
    }

    // Asks until a folder holds questions or has not answered in time;
    // false for a Cancel.
    bool chooseBeforeTheWindow()
    {
        for (;;) {
            if (!ask())
                return false;
            if (!landing_->waitUntil(Clock::now() + kFolderPatience)) {
                // From the loop, once the window is up to own the boxes.
                QTimer::singleShot(0, &reads_, [this] { awaitAnswer(); });
                return true;
            }
            if (answered())
                return true;
        }
    }

    // The chosen folder's names, for the window, in once it has them.
    drill::PendingNames names() { return drill::PendingNames(names_.get_future(), namesIn_); }
    // Where the boxes go once the window is up.
    void setWindow(QWidget* window) { window_ = window; }

private:
    bool ask()
    {
        chosen_ = chooseFolder_(lookIn_);
        if (chosen_.isEmpty())
            return false;
        drill::FolderReading reading =
            readFolder_(startFolder_, QFile::encodeName(chosen_).toStdString(), drill::FileNameOrder(locale_), folder_);
        reading_ = std::make_shared<drill::PendingNames>(std::move(reading.names));
        landing_ = reading_->landing();
        if (!landing_) {
            // A reader of the tests' making, with no landing of its own.
            landing_ = drill::launch([names = reading_] { names->wait(); });
        }
        return true;
    }

    // Tells the chosen folder's answer; true once the window has names.
    bool answered()
    {
        std::vector<std::string> names;
        try {
            names = reading_->get();
        } catch (const drill::FolderError& failure) {
            boxes::showErrorBox(window_, folderFailure(QFile::encodeName(chosen_), failure.number(), Reader::ErrorBox));
            // Where the learner was when choosing it.
            lookIn_ = QFileInfo(chosen_).absolutePath();
            return false;
        } catch (...) {
            names_.set_exception(std::current_exception());
            namesIn_->land();
            return true;
        }
        if (names.empty()) {
            boxes::tellNoQuestions(window_,
                                   noQuestionsText(chosen_, examplesFolder(QCoreApplication::applicationDirPath())));
            lookIn_ = chosen_;
            return false;
        }
        names_.set_value(std::move(names));
        namesIn_->land();
        return true;
    }

    // With the window up: the folder's answer, on the loop, once it lands.
    void awaitAnswer()
    {
        reads_.await(landing_, [this](std::exception_ptr, const drill::Reads::Filled& filled) {
            // Ended first, so that the next folder's answer is awaited anew.
            filled(drill::ReadState::Done);
            looked();
        });
    }

    void looked()
    {
        if (answered())
            return;
        // A Cancel now ends the start, as it does before the window.
        if (!ask()) {
            QCoreApplication::quit();
            return;
        }
        awaitAnswer();
    }

    FolderChooser chooseFolder_;
    FolderReader readFolder_;
    const drill::Descriptor& startFolder_;
    std::shared_ptr<drill::QuestionFolder> folder_;
    std::string locale_;
    QString lookIn_ = QDir::homePath();
    QString chosen_;
    // The chosen folder's names, shared with a waiter for a reader without
    // a landing, and where they land.
    std::shared_ptr<drill::PendingNames> reading_;
    std::shared_ptr<drill::Landing> landing_;
    std::promise<std::vector<std::string>> names_;
    // Lands once the window has names.
    std::shared_ptr<drill::Landing> namesIn_ = std::make_shared<drill::Landing>();
    BackgroundReads reads_;
    QWidget* window_ = nullptr;
};

} // namespace

QString applicationTitle(const QString& executablePath)
{
    QString name = executablePath.mid(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

QString examplesFolder(const QString& programFolder)
{
    const QString folder = QDir::cleanPath(programFolder + QStringLiteral("/" TUDOD_EXAMPLES_FROM_PROGRAM));
    return QFileInfo(folder).isDir() ? folder : QString();
}

QString noQuestionsText(const QString& folder, const QString& examples)
{
    QString text = captions::kNoQuestions.arg(folder);
    if (!examples.isEmpty())
        text += QStringLiteral("\n\n") + captions::kExamplesAt.arg(examples);
    return text;
}

void keepNoSettings()
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

QString chooseFolderWithDialog(const QString& startFolder)
{
    // Set before the dialog is made: the option alone comes too late, once
    // the desktop's dialog is made behind it (GTK's writes its state, its
    // recent files, and through dconf whatever it reads).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QFileDialog dialog(nullptr, captions::kChooseFolder, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly | QFileDialog::ReadOnly);
    // ReadOnly greys its New Folder button out and leaves renaming and
    // deleting disabled; a button that can never work goes, and the menu's
    // New Folder with it.
    if (auto* newFolder = dialog.findChild<QWidget*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    if (auto* newFolder = dialog.findChild<QAction*>(QStringLiteral("qt_new_folder_action")))
        newFolder->setEnabled(false);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}

namespace {

// The start's phases, in the order run() takes them. Where the order
// matters, a phase takes what only the one before it returns, so that the
// code holds the order rather than a comment.

// The folder the program was started in, held by a descriptor so that a
// folder named relative to it is opened from it on the folder thread.
// The program then leaves it for the root: the folder may be on a share
// that answers late or never, and Qt looks names up relative to the
// working folder on the window's thread as it starts.
drill::Descriptor holdTheStartFolderAndLeaveIt()
{
    drill::Descriptor startFolder = drill::workingFolder();
    if (::chdir("/") != 0) {
        // Not even the root: the start goes on where it is.
    }
    return startFolder;
}

// That the process is confined: only confineBeforeAnyThread() makes one,
// and each phase that must come after it takes one.
class Confined {
public:
    Confined(const Confined&) = delete;
    Confined& operator=(const Confined&) = delete;

    // Landlock restricts the process; without it, nothing was confined.
    bool byLandlock() const { return byLandlock_; }

private:
    explicit Confined(bool byLandlock) : byLandlock_(byLandlock) {}
    friend Confined confineBeforeAnyThread();

    bool byLandlock_;
};

// Whatever Qt, its plugins, the bus connections, the chooser and the files
// shown make of the text stack from here on, they can write nothing.
// Before any thread starts, so that every thread the process ever has
// inherits it.
Confined confineBeforeAnyThread()
{
    return Confined(confineToReading().abi > 0);
}

// Mesa can then neither make nor fill its shader cache, and says so on the
// terminal for each context: KDE's platform theme makes one as Qt starts.
// Told there is none, it tries nothing. A learner's own choice stands.
void keepMesaFromItsShaderCache(const Confined& confined)
{
    if (confined.byLandlock())
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
}

// The folder's read, started ahead of Qt, and the follower's order: made by
// readAheadBeforeQt() alone, which Qt's start takes.
class ReadAhead {
public:
    // The folder's read; none for the menu's start, which asks first.
    std::optional<drill::FolderReading> reading;
    // The folder named on the command line; the current one where none is.
    bool named;
    // The follower's order, with --follow.
    std::shared_ptr<const drill::FileNameOrder> followOrder;

private:
    explicit ReadAhead(bool isNamed) : named(isNamed) {}
    friend ReadAhead readAheadBeforeQt(const Confined&, const CommandLine&, const drill::Descriptor&,
                                       const FolderReader&, const std::shared_ptr<drill::QuestionFolder>&);
};

// Once confined, since the read runs on a thread of its own. Both orders
// are made here, before Qt's start: the collator reads the environment,
// which Qt's set-up changes.
ReadAhead readAheadBeforeQt(const Confined&, const CommandLine& command, const drill::Descriptor& startFolder,
                            const FolderReader& readFolder, const std::shared_ptr<drill::QuestionFolder>& folder)
{
    ReadAhead ahead(!command.folder.isNull());
    if (!command.chooseFolder)
        ahead.reading = readFolder(startFolder, ahead.named ? command.folder.toStdString() : std::string("."),
                                   drill::FileNameOrder(drill::collationLocale()), folder);
    if (command.follow)
        ahead.followOrder = std::make_shared<const drill::FileNameOrder>(drill::collationLocale());
    return ahead;
}

// A named folder that fails while the start waits for it is told as a
// command line's error, with no window: its errno, once it has answered by
// the deadline; 0 while it has not, or for the current folder.
int namedFolderFailedBy(const ReadAhead& ahead, Clock::time_point deadline)
{
    return ahead.named ? failureBy(*ahead.reading, deadline) : 0;
}

int tellFolderFailureOnTheTerminal(const CommandLine& command, int failure)
{
    std::fprintf(stderr, "%s\n", folderFailure(command.folder, failure, Reader::Terminal).what());
    return kUsageError;
}

// The status the start ends with before Qt: no window system to open the
// window in, or a named folder that has failed meanwhile. None to go on.
std::optional<int> whatEndsTheStartBeforeQt(const CommandLine& command, const WindowSystem& windowSystem,
                                            const ReadAhead& ahead, Clock::time_point started)
{
    if (!windowSystem.missing.isEmpty()) {
        if (const int failure = namedFolderFailedBy(ahead, started + kFolderPatience); failure != 0)
            return tellFolderFailureOnTheTerminal(command, failure);
        tellCannotOpenWindow(windowSystem.missing);
        return kNoWindow;
    }
    if (const int failure = namedFolderFailedBy(ahead, started + kAtOnce); failure != 0)
        return tellFolderFailureOnTheTerminal(command, failure);
    return std::nullopt;
}

// Qt and the application's set-up, once the orders are made.
std::unique_ptr<QApplication> startQt(const ReadAhead&, QtArguments& arguments, const QString& program)
{
    WindowOpening opening;
    auto app = std::make_unique<QApplication>(arguments.argc(), arguments.argv());
    opening.opened();
    QApplication::setApplicationName(applicationTitle(program));
    QApplication::setDesktopFileName(QStringLiteral(TUDOD_APP_ID));
    setUpWindowIcon();
    loadQtTranslations(*app);
    setUpFonts();
    keepNoSettings();
    keepFixedSizeWindowsUnmaximized(*app);
    closeWindowsOnAltF4(*app);
    return app;
}

// The names the window opens with, or the status the start ends with. Qt's
// start-up is long enough to read a folder of thousands of questions
// meanwhile. What it has not answered by the patience, the window waits
// for with its list empty.
std::variant<drill::PendingNames, int> namesForTheWindow(const CommandLine& command, ReadAhead& ahead,
                                                         std::optional<FolderChoice>& choice, Clock::time_point started)
{
    if (choice) {
        if (!choice->chooseBeforeTheWindow())
            return 0;
        return choice->names();
    }
    const int failure = failureBy(*ahead.reading, started + kFolderPatience);
    if (failure != 0 && ahead.named)
        return tellFolderFailureOnTheTerminal(command, failure);
    // Started in a folder that cannot be read: the empty list.
    if (failure != 0)
        return drill::PendingNames::ready({});
    return std::move(ahead.reading->names);
}

// A folder that fails once the window is up is told in the error box, in
// the words of the chooser's.
TForm1::ErrorHandler folderErrorsInTheBox(const ReadAhead& ahead, const CommandLine& command)
{
    const QByteArray folderName = ahead.named ? command.folder : QByteArrayLiteral(".");
    return [folderName](QWidget* parent, const std::exception& error) {
        if (const auto* failure = dynamic_cast<const drill::FolderError*>(&error)) {
            boxes::showErrorBox(parent, folderFailure(folderName, failure->number(), Reader::ErrorBox));
            return;
        }
        boxes::showErrorBox(parent, error);
    };
}

// The benchmark's ends of the loop.
void quitForTheBench(RunMode mode, TForm1& window, QApplication& app)
{
    if (mode == RunMode::QuitAfterFirstActivation) {
        // Once drill start has run and the folder's names are in the list.
        const auto quitWhenStarted = [&window] {
            if (window.hasActivated() && window.drill().listings().listed())
                QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        };
        QObject::connect(&window, &TForm1::firstActivated, &app, quitWhenStarted);
        window.drill().listings().whenListed(quitWhenStarted);
    }
    if (mode == RunMode::QuitOnceShown) {
        QObject::connect(&window, &TForm1::firstActivated, &app,
                         [] { QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection); });
    }
}

int showAndLoop(TForm1& window)
{
    window.show();
    // A window manager gives the new window the focus; without one, ask.
    window.activateWindow();
    return QApplication::exec();
}

} // namespace

int run(int argc, char** argv, RunMode mode, const FolderChooser& chooseFolder, const QByteArray& catalogues,
        const FolderReader& readFolderHook)
{
    const Clock::time_point started = Clock::now();
    const QString program = executablePath(argc > 0 ? argv[0] : nullptr);
    const QByteArray programFolder = QFile::encodeName(QFileInfo(program).absolutePath());
    setUpMessages(catalogues.isNull() ? catalogueFolder(programFolder) : catalogues);
    const CommandLine command = parseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::Run)
        return answerCommandLine(command);

    const drill::Descriptor startFolder = holdTheStartFolderAndLeaveIt();
    // Before the folder thread starts and before Qt reads the environment.
    keepBareSessionUnwritten();
    const Confined confined = confineBeforeAnyThread();
    keepMesaFromItsShaderCache(confined);
    const FolderReader readFolder = readFolderHook ? readFolderHook : FolderReader(readFolderOnItsThread);
    auto folder = std::make_shared<drill::QuestionFolder>();
    ReadAhead ahead = readAheadBeforeQt(confined, command, startFolder, readFolder, folder);

    const WindowSystem windowSystem = chooseWindowSystem();
    if (const std::optional<int> status = whatEndsTheStartBeforeQt(command, windowSystem, ahead, started))
        return *status;
    // Qt sees the program's name and the platform chosen above, none of the
    // learner's arguments: a folder named like one of Qt's options
    // (-reverse, -style) stays a folder.
    QtArguments qtArguments(argc > 0 ? argv[0] : nullptr, windowSystem.platform);
    const std::unique_ptr<QApplication> app = startQt(ahead, qtArguments, program);

    std::optional<FolderChoice> choice;
    if (command.chooseFolder)
        choice.emplace(chooseFolder, readFolder, startFolder, folder);
    std::variant<drill::PendingNames, int> names = namesForTheWindow(command, ahead, choice, started);
    if (const int* status = std::get_if<int>(&names))
        return *status;

    drill::DrillState state;
    if (command.round)
        state.round.emplace();
    TForm1 window(state, folderErrorsInTheBox(ahead, command), std::move(std::get<drill::PendingNames>(names)), folder);
    const auto* list = window.findChild<const QAbstractItemView*>(QStringLiteral("FileListBox1"));
    const ReadersRowsPastTheEndUnsaid readersRows([list] { return list->model()->rowCount(); });
    if (choice)
        choice->setWindow(&window);
    if (ahead.followOrder)
        window.followFolder(drill::HeldFolder::of(folder), drill::InotifyWatch::open(), std::move(ahead.followOrder));
    quitForTheBench(mode, window, *app);
    return showAndLoop(window);
}

} // namespace tudod
