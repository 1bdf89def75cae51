// Centring on the screen, which the window and the confirm box share.
#pragma once

class QWidget;

// Centres the window's frame on its screen now and once more when it first
// appears: under X11 the frame's size is known only once the window manager
// has framed it.
void centreNowAndWhenFramed(QWidget* window);

// Centres a dialog each time it is shown, which is when it learns its size.
void centreOnEveryShow(QWidget* dialog);
