// Alt+F4 where the session binds nothing to it.
#pragma once

class QApplication;

// A window manager takes Alt+F4 for itself and closes the active window;
// under weston, or with no window manager, the key comes to the program
// instead, which then closes the window that has it, as the close box
// would: a box counts it as its Escape button (Cancel, or the one OK).
void closeWindowsOnAltF4(QApplication& app);
