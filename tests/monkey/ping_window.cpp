// ping_window WINDOW SECONDS: asks the X client that owns WINDOW whether it
// is still answering, with the window manager's own question
// (_NET_WM_PING). Exits 0 when the answer comes within SECONDS, 1 when it
// does not, 2 on a usage or display error. The answer comes from the
// client's event loop, so a program that hangs fails where the X server
// alone (xprop, xwininfo) would still answer.
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ping_window WINDOW SECONDS\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[2]));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "ping_window: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window, to whoever listens there for
    // structure changes (Qt's mask; others use that of substructures).
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // Told apart from the window manager's own pings.
    const long stamp = 0x7d0d0000L + (std::chrono::steady_clock::now().time_since_epoch().count() & 0xffff);

    XEvent question{};
    question.xclient.type = ClientMessage;
    question.xclient.window = window;
    question.xclient.message_type = protocols;
    question.xclient.format = 32;
    question.xclient.data.l[0] = static_cast<long>(ping);
    question.xclient.data.l[1] = stamp;
    question.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &question);
    XFlush(display);

    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols
                && event.xclient.data.l[0] == static_cast<long>(ping) && event.xclient.data.l[1] == stamp
                && event.xclient.data.l[2] == static_cast<long>(window)) {
                XCloseDisplay(display);
                return 0;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
    XCloseDisplay(display);
    return 1;
}
