// Fixed-size windows that a Wayland title bar cannot leave maximized.
#pragma once

class QApplication;

// On Wayland without the compositor's own title bars, Qt draws one with a
// maximize button on every window. The compositor then asks for the
// maximized size, and a window that answers at its fixed size breaks the
// protocol, which ends the program. A fixed-size window now takes that size
// while the compositor holds it there, asks at once to be restored, and is
// fixed at its own size again when it is. A drag of its edge, which Qt 6.8
// follows beyond the window's limits, leaves it at its own size too
// (HACKING.md, "Platform quirks").
void keepFixedSizeWindowsUnmaximized(QApplication& app);
