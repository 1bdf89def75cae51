// The window's font for the screen it is drawn on.
#pragma once

#include <QFont>

class QWidget;

// The font the captions are drawn in at the given device pixel ratio, 11
// pixels high. fonts-wine's "MS Sans Serif" holds only bitmap strikes, and
// Qt draws a strike at its own size however the screen is scaled, spread out
// to the scaled advances: so that font serves at a ratio of 1 only. Elsewhere,
// or without it, Liberation Sans stands in, narrowed to keep the captions'
// drawn widths.
QFont windowFont(qreal devicePixelRatio);

// A font 11 pixels high, as the window's fonts are designed.
QFont pixelFont(const QString& family);

// Gives window the font for its device pixel ratio, now and whenever it
// moves to a screen of another ratio or its screen changes its ratio.
void keepFontForRatio(QWidget* window);
