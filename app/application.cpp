#include "app/application.h"

#include "app/fonts.h"
#include "drill/errors.h"
#include "drill/state.h"
#include "ui/captions.h"
#include "ui/tform1.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

#include <climits>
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
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                    parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.button(QMessageBox::Ok)->setText(captions::kOk);
    box.exec();
}

int run(int argc, char** argv, RunMode mode)
{
    // Qt's start-up is long enough to read a folder of thousands of
    // questions meanwhile.
    TForm1::PendingNames names = TForm1::readFolderAhead();
    QApplication app(argc, argv);
    QApplication::setApplicationName(applicationTitle(executablePath(argc > 0 ? argv[0] : nullptr)));
    QApplication::setDesktopFileName(QStringLiteral(TUDOD_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tudod.png")));
    setUpFonts();

    drill::DrillState state;
    TForm1* form = nullptr;
    TForm1 window(
        state, [&form](const std::exception& error) { showErrorBox(form, error); }, std::move(names));
    form = &window;
    if (mode == RunMode::QuitAfterFirstActivation)
        QObject::connect(&window, &TForm1::firstActivated, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    // A window manager gives the new window the focus; without one, ask.
    window.activateWindow();
    return QApplication::exec();
}

} // namespace tudod
