#include "ui/centring.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// The frame in the middle of its screen, never above or left of the
// screen's corner.
void centreOnScreen(QWidget* window)
{
    const QScreen* desktop = window->screen();
    if (desktop == nullptr)
        return;
    const QRect area = desktop->geometry();
    const QSize outer = window->frameGeometry().size();
    window->move(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                 area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

// Centres the window on its native window's first exposure, then goes.
class CentreWhenExposed : public QObject {
public:
    CentreWhenExposed(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && window_->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            centreOnScreen(window_);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* window_;
};

class CentreOnShow : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            centreNowAndWhenFramed(static_cast<QWidget*>(watched));
        return false;
    }
};

} // namespace

void centreNowAndWhenFramed(QWidget* window)
{
    centreOnScreen(window);
    if (QWindow* native = window->windowHandle())
        native->installEventFilter(new CentreWhenExposed(window, native));
}

void centreOnEveryShow(QWidget* dialog)
{
    dialog->installEventFilter(new CentreOnShow(dialog));
}
