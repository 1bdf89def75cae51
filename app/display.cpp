#include "app/display.h"

#include "app/messages.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace tudod {
namespace {

bool isSet(const char* value)
{
    return value != nullptr && *value != '\0';
}

struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

// The message handler is a plain function, so what it holds is global; it
// is only installed on the main thread while the QApplication is made.
QtMessageHandler previousHandler = nullptr;
QList<HeldMessage>* held = nullptr;

// The plugins say why before Qt gives up: "could not connect to display :1"
// and "Could not find the Qt platform plugin "wayland" in """ as warnings of
// Qt's platform categories, "Failed to create wl_display (...)" as a
// critical message of none.
QByteArray firstComplaint()
{
    for (const HeldMessage& message : *held)
        if (message.type == QtWarningMsg && message.category.startsWith("qt.qpa"))
            return message.text.toUtf8();
    for (const HeldMessage& message : *held)
        if (message.type == QtCriticalMsg)
            return message.text.toUtf8();
    return _("no window system could be started");
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        held->append({type, QByteArray(context.category), text});
        return;
    }
    tellCannotOpenWindow(firstComplaint());
    // No exit handlers: Qt is halfway through making the application.
    std::fflush(nullptr);
    std::_Exit(kNoWindow);
}

} // namespace

WindowSystem chooseWindowSystem(const char* display, const char* waylandDisplay, const char* platform)
{
    if (isSet(platform))
        return {};
    if (isSet(display))
        return {isSet(waylandDisplay) ? QByteArrayLiteral("xcb;wayland") : QByteArrayLiteral("xcb"), {}};
    if (isSet(waylandDisplay))
        return {QByteArrayLiteral("wayland"), {}};
    return {{}, _("no display (DISPLAY and WAYLAND_DISPLAY are unset)")};
}

WindowSystem chooseWindowSystem()
{
    return chooseWindowSystem(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
}

void tellCannotOpenWindow(const QByteArray& reason)
{
    std::fprintf(stderr, _("tudod: cannot open the window: %s\n"), reason.constData());
}

QtArguments::QtArguments(char* program, const QByteArray& platform) : platform_(platform)
{
    if (program == nullptr)
        return;
    argv_[argc_++] = program;
    if (!platform_.isEmpty()) {
        argv_[argc_++] = option_.data();
        argv_[argc_++] = platform_.data();
    }
}

WindowOpening::WindowOpening()
{
    held = new QList<HeldMessage>;
    previousHandler = qInstallMessageHandler(holdMessage);
}

void WindowOpening::opened()
{
    if (held == nullptr)
        return;
    qInstallMessageHandler(previousHandler);
    const QList<HeldMessage> messages = std::move(*held);
    delete held;
    held = nullptr;
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

WindowOpening::~WindowOpening()
{
    opened();
}

} // namespace tudod
