#include "app/application.h"

#include "app/command_line.h"
#include "app/display.h"
#include "app/fonts.h"
#include "app/translations.h"
#include "drill/errors.h"
#include "drill/file_list.h"
#include "drill/state.h"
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
#include <string>
#include <unistd.h>
#include <vector>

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

void tellCannotEnter(const QByteArray& folder, int errnoValue)
{
    std::fprintf(stderr, "%s\n", cannotOpenFolder(folder, errnoValue, Reader::Terminal).constData());
}

// Qt's own folder dialog saves its history of folders in QtProject.conf
// when it goes, whatever its options (Qt 6.4), and so does the desktop's
// dialog through it. A user scope that cannot be made leaves QSettings
// nowhere to write: it finds that out before it opens any file.
void keepNoDialogSettings()
{
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null"));
}

void tellNoQuestions(const QString& folder)
{
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(),
                    noQuestionsText(folder, examplesFolder(QCoreApplication::applicationDirPath())), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("NoQuestionsBox"));
    box.button(QMessageBox::Ok)->setText(captions::kOk);
    box.exec();
}

TForm1::PendingNames readyNames(std::vector<std::string> names)
{
    std::promise<std::vector<std::string>> ready;
    ready.set_value(std::move(names));
    return ready.get_future();
}

// The menu's start: asks for a folder, at home first, until the one chosen
// holds question files, and leaves it the current one. Gives back its names,
// or nothing, with the exit status, for a Cancel or a folder that cannot be
// entered. The window would only show an empty list, and the menu's user
// has no terminal to learn why.
std::optional<TForm1::PendingNames> chooseQuestionFolder(const FolderChooser& chooseFolder, int& status)
{
    QString startFolder = QDir::homePath();
    for (;;) {
        const QString folder = chooseFolder(startFolder);
        if (folder.isEmpty()) {
            status = 0;
            return std::nullopt;
        }
        const QByteArray bytes = QFile::encodeName(folder);
        if (const int failure = enterFolder(bytes); failure != 0) {
            // Started from the menu, standard error goes unread: the box tells it.
            tellCannotEnter(bytes, failure);
            showErrorBox(nullptr, std::runtime_error(cannotOpenFolder(bytes, failure, Reader::ErrorBox).toStdString()));
            status = kUsageError;
            return std::nullopt;
        }
        // Read here: the chooser has long since given Qt its start, and a
        // thread would be waited for at once.
        std::vector<std::string> names = drill::listQuestionFiles(".", drill::collationLocale());
        if (!names.empty())
            return readyNames(std::move(names));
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

QString chooseFolderWithDialog(const QString& startFolder)
{
    keepNoDialogSettings();
    return QFileDialog::getExistingDirectory(nullptr, captions::kChooseFolder, startFolder);
}

int run(int argc, char** argv, RunMode mode, const FolderChooser& chooseFolder)
{
    const CommandLine command = parseCommandLine(argc, argv);
    if (command.action != CommandLine::Action::Run)
        return answerCommandLine(command);
    if (!command.folder.isNull()) {
        if (const int failure = enterFolder(command.folder); failure != 0) {
            tellCannotEnter(command.folder, failure);
            return kUsageError;
        }
    }

    const WindowSystem windowSystem = chooseWindowSystem();
    if (!windowSystem.missing.isEmpty()) {
        tellCannotOpenWindow(windowSystem.missing);
        return kNoWindow;
    }

    // Qt's start-up is long enough to read a folder of thousands of
    // questions meanwhile; a folder from the dialog is read once entered.
    TForm1::PendingNames names;
    if (!command.chooseFolder)
        names = TForm1::readFolderAhead();

    // The arguments are the program's own: Qt sees none, so that a folder
    // named like one of its options (-reverse, -style) stays a folder.
    QtArguments qtArguments(argc > 0 ? argv[0] : nullptr, windowSystem.platform);
    WindowOpening opening;
    QApplication app(qtArguments.argc(), qtArguments.argv());
    opening.opened();
    QApplication::setApplicationName(applicationTitle(executablePath(argc > 0 ? argv[0] : nullptr)));
    QApplication::setDesktopFileName(QStringLiteral(TUDOD_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tudod.png")));
    loadQtTranslations(app);
    setUpFonts();
    keepFixedSizeWindowsUnmaximized(app);

    if (command.chooseFolder) {
        int status = 0;
        std::optional<TForm1::PendingNames> chosen = chooseQuestionFolder(chooseFolder, status);
        if (!chosen)
            return status;
        names = std::move(*chosen);
    }

    drill::DrillState state;
    TForm1 window(state, showErrorBox, std::move(names));
    if (mode == RunMode::QuitAfterFirstActivation)
        QObject::connect(&window, &TForm1::firstActivated, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    // A window manager gives the new window the focus; without one, ask.
    window.activateWindow();
    return QApplication::exec();
}

} // namespace tudod
