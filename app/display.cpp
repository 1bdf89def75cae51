#include "app/display.h"

#include "app/messages.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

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

// The line that ends a start without a window, made ready as each message
// is held: Qt's abort, which comes after the handler returns, can only
// write what is ready. Two buffers, the one published whole before the
// other is written.
struct ReadyLine {
    char text[4096];
    std::size_t length = 0;
};

// What Qt has said of why no window opens, gathered as the messages come.
// The plugins say why before Qt gives up: "could not connect to display :1"
// and "Could not find the Qt platform plugin "wayland" in """ as warnings of
// Qt's platform categories, "Failed to create wl_display (...)" as a
// critical message of none. Qt's fatal message advises reinstalling and
// lists the plugins it has.
struct Complaints {
    QString platformWarning;
    QString critical;
    QString missingPlugin;
    QString plugins;
    // The last message, but for Qt's fatal one.
    QString last;

    void add(QtMsgType type, const QByteArray& category, const QString& text)
    {
        if (type == QtWarningMsg && category.startsWith("qt.qpa") && platformWarning.isEmpty())
            platformWarning = text;
        if (type == QtCriticalMsg && critical.isEmpty())
            critical = text;
        if (text.startsWith(QLatin1StringView("Could not find the Qt platform plugin")) && missingPlugin.isEmpty())
            missingPlugin = text;
        if (type == QtFatalMsg) {
            const qsizetype list = text.indexOf(QLatin1StringView("Available platform plugins are:"));
            if (list >= 0)
                plugins = text.mid(list);
        } else {
            last = text;
        }
    }

    // Why no window opens, in one line: the first complaint, or else the
    // last word. The plugins Qt has help only where the one asked for is
    // missing: the list is kept for that case alone, the advice never.
    QByteArray reason() const
    {
        QStringList parts{!platformWarning.isEmpty() ? platformWarning : !critical.isEmpty() ? critical : last};
        if (!missingPlugin.isEmpty()) {
            if (missingPlugin != parts.first())
                parts.append(missingPlugin);
            parts.append(plugins);
        }
        parts.removeAll(QString());
        const QString reason = parts.join(QStringLiteral("; ")).simplified();
        return reason.isEmpty() ? QByteArray(_("no window system could be started")) : reason.toUtf8();
    }
};

// What the handler holds. Qt calls it on any thread (its X event thread
// already runs when the QApplication's constructor returns), and a handler
// is a plain function: so a global behind a lock, never destroyed, since a
// thread may still be inside the handler when the process ends.
struct Held {
    std::mutex mutex;
    bool holding = false;
    QtMessageHandler previous = nullptr;
    struct sigaction previousAbort = {};
    QList<HeldMessage> messages;
    Complaints complaints;
    ReadyLine lines[2];
    std::atomic<int> ready{0};
    // Set once Qt's fatal message has said the last word.
    bool lastWordSaid = false;
};

Held& held()
{
    static Held* const instance = new Held;
    return *instance;
}

// Called with the lock held.
void makeLineReady(Held& h)
{
    const QByteArray line = cannotOpenWindowLine(h.complaints.reason());
    const int next = 1 - h.ready.load();
    ReadyLine& ready = h.lines[next];
    ready.length = std::min(static_cast<std::size_t>(line.size()), sizeof ready.text);
    std::memcpy(ready.text, line.constData(), ready.length);
    if (ready.length == sizeof ready.text)
        ready.text[ready.length - 1] = '\n';
    h.ready.store(next);
}

// Qt aborts after a fatal message (qFatal, and a warning or a critical
// message that QT_FATAL_WARNINGS or QT_FATAL_CRITICALS make fatal, as Qt
// counts them): the learner gets the one line and the no-window status
// instead. Only what a signal handler may call.
extern "C" void endWithoutWindow(int)
{
    const ReadyLine& line = held().lines[held().ready.load()];
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.text, line.length);
    // No exit handlers: Qt is halfway through making the application.
    std::_Exit(kNoWindow);
}

// Qt's words, from QAccessibleTable::child() in Qt 6.4 and from
// QAccessibleList::child() in Qt 6.8, which gives a list view its own class.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
constexpr QLatin1StringView kInvalidRow("QAccessibleList::child: Invalid index at: ");
#else
constexpr QLatin1StringView kInvalidRow("QAccessibleTable::child: Invalid index at: ");
#endif

// In a bare session Qt's stand-in runtime folder is one in /proc, which
// cannot be made (app/bare_session.cpp); Qt says so twice, naming it, as a
// warning and as a critical message with the reason. The program runs as
// well without, and the learner has nothing to do about it.
bool isOfTheStandInRuntimeFolder(QtMsgType type, const QString& text)
{
    return (type == QtWarningMsg || type == QtCriticalMsg) && text.startsWith(QLatin1StringView("QStandardPaths: "))
        && text.contains(QLatin1StringView("'/proc/runtime-"));
}

// The list's rows for ReadersRowsPastTheEndUnsaid; set, reset and asked on
// the application's thread alone.
std::function<int()>& listRows()
{
    static auto* const rows = new std::function<int()>;
    return *rows;
}

bool onTheApplicationsThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// Qt's warning of a reader's row past the list's end, while the list is
// there to ask.
bool isOfAGoneRow(QtMsgType type, const QString& text)
{
    return type == QtWarningMsg && text.startsWith(kInvalidRow) && onTheApplicationsThread() && listRows()
        && isOfAReadersRowPastTheEnd(type, text, listRows()());
}

// The handler once the application stands: the one before, but for those
// warnings.
void passOn(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!isOfTheStandInRuntimeFolder(type, text) && !isOfAGoneRow(type, text))
        held().previous(type, context, text);
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    Held& h = held();
    std::unique_lock lock(h.mutex);
    if (!h.holding) {
        // Came while the held messages were being let go.
        lock.unlock();
        passOn(type, context, text);
        return;
    }
    if (h.lastWordSaid)
        return;
    h.messages.append({type, QByteArray(context.category), text});
    h.complaints.add(type, h.messages.last().category, text);
    h.lastWordSaid = type == QtFatalMsg;
    makeLineReady(h);
}

} // namespace

bool isOfAReadersRowPastTheEnd(QtMsgType type, const QString& text, int rows)
{
    if (type != QtWarningMsg || !text.startsWith(kInvalidRow))
        return false;
    // "ROW COLUMN": a list has the one column.
    const QStringList where = text.mid(kInvalidRow.size()).split(u' ');
    bool isRow = false;
    const int row = where.size() == 2 && where[1] == u'0' ? where[0].toInt(&isRow) : -1;
    return isRow && row >= rows;
}

ReadersRowsPastTheEndUnsaid::ReadersRowsPastTheEndUnsaid(std::function<int()> rows)
{
    listRows() = std::move(rows);
}

ReadersRowsPastTheEndUnsaid::~ReadersRowsPastTheEndUnsaid()
{
    listRows() = nullptr;
}

// XWayland first: on Wayland itself Qt's own title bar offers maximize and
// its edges resize a fixed-size window (HACKING.md, "Platform quirks").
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

QByteArray cannotOpenWindowLine(const QByteArray& reason)
{
    return formatted(_("tudod: cannot open the window: %s\n"), reason.constData());
}

void tellCannotOpenWindow(const QByteArray& reason)
{
    std::fputs(cannotOpenWindowLine(reason).constData(), stderr);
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
        h.complaints = {};
        h.lastWordSaid = false;
        makeLineReady(h);
    }
    struct sigaction onAbort = {};
    onAbort.sa_handler = endWithoutWindow;
    sigemptyset(&onAbort.sa_mask);
    ::sigaction(SIGABRT, &onAbort, &h.previousAbort);
    // An earlier opening's passOn stands for the handler it passes on to.
    if (const QtMessageHandler previous = qInstallMessageHandler(holdMessage); previous != passOn)
        h.previous = previous;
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
        qInstallMessageHandler(passOn);
        ::sigaction(SIGABRT, &h.previousAbort, nullptr);
        h.holding = false;
        messages = std::move(h.messages);
        h.messages.clear();
    }
    for (const HeldMessage& message : messages) {
        // A message of no category is passed on as one.
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         message.category.isEmpty() ? nullptr : message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
}

WindowOpening::~WindowOpening()
{
    opened();
}

} // namespace tudod
