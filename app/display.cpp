#include "app/display.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>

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

// What the handler holds. Qt calls it on any thread (its X event thread
// already runs when the QApplication's constructor returns), and a handler
// is a plain function: so a global behind a lock, never destroyed, since a
// thread may still be inside the handler when the process ends.
struct Held {
    std::mutex mutex;
    bool holding = false;
    QtMessageHandler previous = nullptr;
    QList<HeldMessage> messages;
    // Qt ends the process after the handler returns when QT_FATAL_WARNINGS
    // or QT_FATAL_CRITICALS make a message fatal: a number N the Nth of its
    // kind, any other value the first. This is Qt's count-down, started
    // where Qt's is: nothing of Qt speaks before the window opens.
    int warningsToFatal = 0;
    int criticalsToFatal = 0;
};

Held& held()
{
    static Held* const instance = new Held;
    return *instance;
}

int fatalCountDown(const char* variable)
{
    const QByteArray value = qgetenv(variable);
    if (value.isEmpty())
        return 0;
    bool number = false;
    const int count = value.toInt(&number, 0);
    return number ? count : 1;
}

bool countsDownToFatal(int& left)
{
    const int now = left;
    if (now != 0)
        --left;
    return now == 1;
}

bool fatalToQt(Held& h, QtMsgType type)
{
    switch (type) {
    case QtFatalMsg:
        return true;
    case QtCriticalMsg:
        return countsDownToFatal(h.criticalsToFatal);
    case QtWarningMsg:
        return countsDownToFatal(h.warningsToFatal);
    case QtDebugMsg:
    case QtInfoMsg:
        break;
    }
    return false;
}

// The plugins say why before Qt gives up: "could not connect to display :1"
// and "Could not find the Qt platform plugin "wayland" in """ as warnings of
// Qt's platform categories, "Failed to create wl_display (...)" as a
// critical message of none.
QString firstComplaint(const QList<HeldMessage>& messages)
{
    for (const HeldMessage& message : messages)
        if (message.type == QtWarningMsg && message.category.startsWith("qt.qpa"))
            return message.text;
    for (const HeldMessage& message : messages)
        if (message.type == QtCriticalMsg)
            return message.text;
    return {};
}

// One line of the first complaint and Qt's last word (such as the platforms
// it has), for the learner, in place of Qt's abort with its advice to
// reinstall; called with the lock held, so no other thread's message comes
// after it.
[[noreturn]] void endWithoutWindow(const QList<HeldMessage>& messages, const QString& last)
{
    QString reason = firstComplaint(messages).simplified();
    const QString lastWord = last.simplified();
    if (reason.isEmpty())
        reason = lastWord;
    else if (lastWord != reason && !lastWord.isEmpty())
        reason += QStringLiteral("; ") + lastWord;
    tellCannotOpenWindow(reason.isEmpty() ? QByteArrayLiteral("no window system could be started") : reason.toUtf8());
    // No exit handlers: Qt is halfway through making the application.
    std::fflush(nullptr);
    std::_Exit(kNoWindow);
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Held& h = held();
    std::unique_lock lock(h.mutex);
    if (!h.holding) {
        // Came while the held messages were being let go.
        const QtMessageHandler previous = h.previous;
        lock.unlock();
        previous(type, context, text);
        return;
    }
    if (fatalToQt(h, type))
        endWithoutWindow(h.messages, text);
    h.messages.append({type, QByteArray(context.category), text});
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
    return {{}, QByteArrayLiteral("no display (DISPLAY and WAYLAND_DISPLAY are unset)")};
}

WindowSystem chooseWindowSystem()
{
    return chooseWindowSystem(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
}

void tellCannotOpenWindow(const QByteArray& reason)
{
    std::fprintf(stderr, "tudod: cannot open the window: %s\n", reason.constData());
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
    Held& h = held();
    {
        const std::lock_guard lock(h.mutex);
        h.holding = true;
        h.warningsToFatal = fatalCountDown("QT_FATAL_WARNINGS");
        h.criticalsToFatal = fatalCountDown("QT_FATAL_CRITICALS");
    }
    h.previous = qInstallMessageHandler(holdMessage);
}

void WindowOpening::opened()
{
    Held& h = held();
    QList<HeldMessage> messages;
    {
        const std::lock_guard lock(h.mutex);
        if (!h.holding)
            return;
        // A thread that Qt handed this handler before this point is still
        // held; one after it finds the handler letting go.
        qInstallMessageHandler(h.previous);
        h.holding = false;
        messages = std::move(h.messages);
        h.messages.clear();
    }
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
