// Centring on the screen, which the window and the confirm box share.
#pragma once

class QWidget;

// Centres the window's frame on its screen now, once more when it first
// appears, and again should the window manager move it within a second of
// that: under X11 the frame's size is known only once the window manager has
// framed it, and its fitting of the window to a small screen may come late.
void centreNowAndWhenFramed(QWidget* window);

// Centres a dialog each time it is shown, which is when it learns its size.
void centreOnEveryShow(QWidget* dialog);
