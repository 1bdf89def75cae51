#include "app/application.h"

#include "app/bare_session.h"
#include "app/command_line.h"
#include "app/confinement.h"
#include "app/display.h"
#include "app/fonts.h"
#include "app/messages.h"
#include "app/translations.h"
#include "drill/errors.h"
#include "drill/file_list.h"
#include "drill/state.h"
#include "ui/alt_f4.h"
#include "ui/box_title.h"
#include "ui/captions.h"
#include "ui/tform1.h"
#include "ui/unmaximized.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <climits>
#include <cstdio>
#include <future>
#include <optional>
#include <stdexcept>
#include <unistd.h>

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

void tellNoQuestions(const QString& folder)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(),
                    noQuestionsText(folder, examplesFolder(QCoreApplication::applicationDirPath())), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("NoQuestionsBox"));
    box.button(QMessageBox::Ok)->setText(captions::kOk);
    makeRoomForTitle(box);
    box.exec();
}

// The menu's start: asks for a folder, at home first, until the one chosen
// holds question files, and leaves it the current one; its names, listed
// once for the check and for the window, or none for a Cancel. The window
// would only show an empty list, and the menu's user has no terminal to
// learn why.
std::optional<std::vector<std::string>> chooseQuestionFolder(const FolderChooser& chooseFolder)
{
    QString startFolder = QDir::homePath();
    for (;;) {
        const QString folder = chooseFolder(startFolder);
        if (folder.isEmpty())
            return std::nullopt;
        const QByteArray bytes = QFile::encodeName(folder);
        if (const int failure = enterFolder(bytes); failure != 0) {
            showErrorBox(nullptr, std::runtime_error(cannotOpenFolder(bytes, failure, Reader::ErrorBox).toStdString()));
            // Where the learner was when choosing it.
            startFolder = QFileInfo(folder).absolutePath();
            continue;
        }
        // On the folder thread; no window is open to wait with meanwhile.
        std::vector<std::string> names = drill::readFolderAhead().get();
        if (!names.empty())
            return names;
        tellNoQuestions(folder);
        startFolder = folder;
    }
}

} // namespace

QString applicationTitle(const QString& executablePath)
{
    QString name = executablePath.mid(executablePath.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

void showErrorBox(QWidget* parent, const std::exception& error)
{
    const std::string text = drill::withFullStop(error.what());
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.button(QMessageBox::Ok)->setText(captions::kOk);
    makeRoomForTitle(box);
    box.exec();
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
    return QFileDialog::getExistingDirectory(nullptr, captions::kChooseFolder, startFolder);
}

int run(int argc, char** argv, RunMode mode, const FolderChooser& chooseFolder, const QByteArray& catalogues)
{
    const QString program = executablePath(argc > 0 ? argv[0] : nullptr);
    const QByteArray programFolder = QFile::encodeName(QFileInfo(program).absolutePath());
    setUpMessages(catalogues.isNull() ? catalogueFolder(programFolder) : catalogues);
    const CommandLine command = parseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::Run)
        return answerCommandLine(command);
    if (!command.folder.isNull()) {
        if (const int failure = enterFolder(command.folder); failure != 0) {
            std::fprintf(stderr, "%s\n", cannotOpenFolder(command.folder, failure, Reader::Terminal).constData());
            return kUsageError;
        }
    }

    // Before the folder thread starts and before Qt reads the environment.
    keepBareSessionUnwritten();

    const WindowSystem windowSystem = chooseWindowSystem();
    if (!windowSystem.missing.isEmpty()) {
        tellCannotOpenWindow(windowSystem.missing);
        return kNoWindow;
    }

    // Qt's start-up is long enough to read a folder of thousands of
    // questions meanwhile. A folder from the chooser is read as it is
    // chosen, and those names fill the window.
    drill::PendingNames names;
    if (!command.chooseFolder)
        names = drill::readFolderAhead();

    // Qt sees the program's name and the platform chosen above, none of the
    // learner's arguments: a folder named like one of Qt's options
    // (-reverse, -style) stays a folder.
    QtArguments qtArguments(argc > 0 ? argv[0] : nullptr, windowSystem.platform);
    WindowOpening opening;
    QApplication app(qtArguments.argc(), qtArguments.argv());
    opening.opened();
    QApplication::setApplicationName(applicationTitle(program));
    QApplication::setDesktopFileName(QStringLiteral(TUDOD_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tudod.png")));
    loadQtTranslations(app);
    setUpFonts();
    keepNoSettings();
    keepFixedSizeWindowsUnmaximized(app);
    closeWindowsOnAltF4(app);

    if (command.chooseFolder) {
        std::optional<std::vector<std::string>> chosen = chooseQuestionFolder(chooseFolder);
        if (!chosen)
            return 0;
        std::promise<std::vector<std::string>> listed;
        listed.set_value(std::move(*chosen));
        names = listed.get_future();
    }

    drill::DrillState state;
    TForm1 window(state, showErrorBox, std::move(names));
    if (mode == RunMode::QuitAfterFirstActivation) {
        // Once drill start has run and the folder's names are in the list.
        const auto quitWhenStarted = [&window] {
            if (window.hasActivated() && !window.isReading())
                QMetaObject::invokeMethod(qApp, &QApplication::quit, Qt::QueuedConnection);
        };
        QObject::connect(&window, &TForm1::firstActivated, &app, quitWhenStarted);
        QObject::connect(&window, &TForm1::fileListFilled, &app, quitWhenStarted);
    }
    window.show();
    // A window manager gives the new window the focus; without one, ask.
    window.activateWindow();
    // Whatever the files shown make of the text stack from here on, it can
    // write nothing: Qt has read its plugins, the fonts are found, and the
    // bus connections are made. Confining waits for every thread of the
    // process, so while the folder thread is held in a slow share's listing
    // it waits for the names, before which nothing from the folder is shown.
    if (window.isReading())
        QObject::connect(&window, &TForm1::fileListFilled, &app, [] { confineToReading(); }, Qt::SingleShotConnection);
    else
        confineToReading();
    return QApplication::exec();
}

} // namespace tudod
