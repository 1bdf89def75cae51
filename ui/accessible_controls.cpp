#include "ui/accessible_controls.h"

#include <QPainter>

void FocusFramedScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    // The highlight, darkened as the styles outline a focused button or
    // line edit with it. Filled strips, so that at any scale each edge is
    // whole device pixels wide.
    const QColor outline = palette().color(QPalette::Highlight).darker(125);
    const QRect bar = rect();
    QPainter painter(this);
    painter.fillRect(QRect(bar.left(), bar.top(), bar.width(), 1), outline);
    painter.fillRect(QRect(bar.left(), bar.bottom(), bar.width(), 1), outline);
    painter.fillRect(QRect(bar.left(), bar.top(), 1, bar.height()), outline);
    painter.fillRect(QRect(bar.right(), bar.top(), 1, bar.height()), outline);
}
