// Room for a box's title in the title bar that the desktop draws.
#pragma once

class QMessageBox;

// Qt widens a message box to its own guess of the title's width, in Qt's
// font, but the window manager draws the title in its own, bold and often
// larger, beside its buttons: openbox cut "tudod" to "t… d" on the error
// box. The box is made at least as wide as the title in a generous
// title-bar font, with room for the buttons of the common layouts (menu or
// icon, minimize, maximize, close). Call it once the box's buttons are in;
// its texts, buttons and keys stay as they are.
void makeRoomForTitle(QMessageBox& box);

// That width for a title, in the box's pixels.
int titleRoom(const QMessageBox& box);
