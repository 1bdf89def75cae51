// clipboard_text SECONDS: prints the text on the X clipboard, asked of its
// owner as UTF-8, as a paste would ask it. Exits 0 with the text, 1 when
// nobody owns the clipboard or no answer comes within SECONDS, 2 on a usage
// or display error. For a check that reads what a pane holds (select all,
// copy).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: clipboard_text SECONDS\n");
        return 2;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[1]));
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "clipboard_text: cannot open the display\n");
        return 2;
    }
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom into = XInternAtom(display, "CLIPBOARD_TEXT", False);
    XConvertSelection(display, clipboard, utf8, into, window, CurrentTime);
    XFlush(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify)
                continue;
            if (event.xselection.property == None)
                return 1;
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long left = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display, window, into, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &items,
                               &left, &data);
            if (data != nullptr) {
                std::fwrite(data, 1, items, stdout);
                XFree(data);
            }
            XCloseDisplay(display);
            return 0;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 1;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left.count()));
    }
}
