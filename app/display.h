// Where the window opens: the window system Qt is asked for, chosen from the
// session before the QApplication is made, and a start that finds none.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>
#include <functional>

namespace tudod {

// The exit status when the window cannot be opened: no display at all, or
// one that cannot be reached.
inline constexpr int kNoWindow = 3;

struct WindowSystem {
    // Qt's platform plugins to try in turn; empty where the learner chose
    // them with QT_QPA_PLATFORM.
    QByteArray platform;
    // Why no window can open; empty when one can.
    QByteArray missing;
};

// From the session's DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM (null or
// empty when unset). In a Wayland session the window opens through
// XWayland where it runs: its window managers honour the fixed size and
// offer no maximize button, while on Wayland itself Qt draws its own title
// bar with one, which the keeper in ui/unmaximized.h has to undo.
WindowSystem chooseWindowSystem(const char* display, const char* waylandDisplay, const char* platform);
WindowSystem chooseWindowSystem();

// "tudod: cannot open the window: REASON" and its line end, in the
// learner's language.
QByteArray cannotOpenWindowLine(const QByteArray& reason);

// That line on standard error.
void tellCannotOpenWindow(const QByteArray& reason);

// Qt's command line: the program's name, and "-platform" where one is
// chosen. Qt keeps referring to it while the application lives.
class QtArguments {
public:
    QtArguments(char* program, const QByteArray& platform);
    QtArguments(const QtArguments&) = delete;
    QtArguments& operator=(const QtArguments&) = delete;

    int& argc() { return argc_; }
    char** argv() { return argv_.data(); }

private:
    QByteArray option_{"-platform"};
    QByteArray platform_;
    std::array<char*, 4> argv_{};
    int argc_ = 0;
};

// While the QApplication is being made, Qt's messages are held back, on
// whichever thread they come. If no platform plugin starts (a display that
// cannot be reached, a plugin that is missing), Qt would abort with advice
// to reinstall; instead the process ends with kNoWindow and one line that
// names the cause, Qt's first complaint ("could not connect to display
// :1"), with the plugins Qt has only where the one asked for is missing.
// Qt itself decides which message is fatal, QT_FATAL_WARNINGS and
// QT_FATAL_CRITICALS included: its abort is what ends the process so. Once
// the application stands, opened() passes the held messages on and leaves
// aborts to their old handler, and messages to the old one too, but for
// Qt's two warnings of a bare session's stand-in runtime folder in /proc,
// which never reach the learner. One at a time.
class WindowOpening {
public:
    WindowOpening();
    ~WindowOpening();
    WindowOpening(const WindowOpening&) = delete;
    WindowOpening& operator=(const WindowOpening&) = delete;

    void opened();
};

// Qt warns of a screen reader's request for a row of the list past its end
// ("QAccessibleTable::child: Invalid index at: N 0", QAccessibleList in Qt
// 6.8): the reader asks for a row that a followed folder's change has just
// taken away, of which Qt has told it. Nothing is wrong, and the learner has nothing to do about it.
// While one of these lives, that warning is dropped for a row at or past
// rows(), asked on the application's thread (HACKING.md, "Platform
// quirks"). One at a time.
class ReadersRowsPastTheEndUnsaid {
public:
    explicit ReadersRowsPastTheEndUnsaid(std::function<int()> rows);
    ~ReadersRowsPastTheEndUnsaid();
    ReadersRowsPastTheEndUnsaid(const ReadersRowsPastTheEndUnsaid&) = delete;
    ReadersRowsPastTheEndUnsaid& operator=(const ReadersRowsPastTheEndUnsaid&) = delete;
};

// Whether the message is that warning, for a row at or past rows.
bool isOfAReadersRowPastTheEnd(QtMsgType type, const QString& text, int rows);

} // namespace tudod
