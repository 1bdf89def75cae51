#include "ui/box_title.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QFontMetrics>
#include <QLayout>
#include <QMessageBox>

#include <algorithm>

namespace {

// Larger than the title fonts of openbox (8 points), xfwm4 (Sans Bold 9)
// and GNOME's mutter (Cantarell Bold 11).
constexpr qreal kTitlePoints = 12;
// Five buttons as wide as the title bar is high: four of the window
// manager's and its margins.
constexpr int kButtonSlots = 5;

} // namespace

int titleRoom(const QMessageBox& box)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPointSizeF(kTitlePoints);
    const QFontMetrics metrics(font, &box);
    const int barHeight = metrics.height() * 3 / 2;
    return metrics.horizontalAdvance(box.windowTitle()) + kButtonSlots * barHeight;
}

void makeRoomForTitle(QMessageBox& box)
{
    // The button row is the box's own widget, which Qt keeps when it lays
    // the box out again; the box sizes itself to its layout's minimum.
    auto* buttons = box.findChild<QDialogButtonBox*>();
    if (buttons == nullptr) {
        box.setMinimumWidth(titleRoom(box));
        return;
    }
    const QMargins margins = box.layout() != nullptr ? box.layout()->contentsMargins() : QMargins();
    buttons->setMinimumWidth(std::max(0, titleRoom(box) - margins.left() - margins.right()));
}
