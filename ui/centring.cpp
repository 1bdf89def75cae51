#include "ui/centring.h"

#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

// The frame as the window manager has it now. QWidget::frameGeometry() goes
// by the frame's margins as they were at the window's last move event, and
// under X11 the window manager may tell them only after it (a change of
// _NET_FRAME_EXTENTS sends the window no event, Qt 6.4 and 6.8): the window
// then took its client's corner for its frame's, seen as a frame 18 pixels
// above a small screen. QWindow asks the platform afresh.
QRect frameNow(const QWidget* window)
{
    const QWindow* native = window->windowHandle();
    return native != nullptr && native->handle() != nullptr ? native->frameGeometry() : window->frameGeometry();
}

// Where the frame's corner goes: the middle of its screen, never above or
// left of the screen's corner.
std::optional<QPoint> centredCorner(const QWidget* window)
{
    const QScreen* desktop = window->screen();
    if (desktop == nullptr)
        return std::nullopt;
    const QRect area = desktop->geometry();
    const QSize outer = frameNow(window).size();
    return QPoint(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                  area.y() + std::max(0, (area.height() - outer.height()) / 2));
}

// Puts the frame's corner there. Where the window still goes by margins
// other than those the platform tells now, its client goes where these put
// it: QWidget::move() would take the old ones, and
// QWindow::setFramePosition() makes the window take its frame for its client
// until the window manager answers, which it does not where the frame is in
// place already.
void moveFrame(QWidget* window, QPoint corner)
{
    const QWindow* native = window->windowHandle();
    if (native != nullptr && native->handle() != nullptr) {
        const QMargins margins = native->frameMargins();
        const QPoint clientCorner = corner + QPoint(margins.left(), margins.top());
        if (window->geometry().topLeft() - window->frameGeometry().topLeft() != clientCorner - corner) {
            window->setGeometry(QRect(clientCorner, window->size()));
            return;
        }
    }
    window->move(corner);
}

void centreOnScreen(QWidget* window)
{
    if (const auto corner = centredCorner(window))
        moveFrame(window, *corner);
}

// Centres the window on its native window's first exposure, and again should
// the frame move or change size just after: the window manager may still be
// placing it (seen once with Qt 6.8, on a screen lower than the window).
// Before the learner could have moved it, it goes.
class CentreWhenExposed : public QObject {
public:
    // How long after the first exposure the frame may still move on its own,
    // and how often it is centred again meanwhile at most.
    static constexpr std::chrono::milliseconds kSettling{1000};
    static constexpr int kMostAgain = 3;

    CentreWhenExposed(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_) {
            if (event->type() == QEvent::Expose && !settling_ && window_->windowHandle()->isExposed()) {
                watched->removeEventFilter(this);
                settling_ = true;
                centreOnScreen(window_);
                window_->installEventFilter(this);
                // The frame's margins may come last, with no event of their own.
                QTimer::singleShot(kSettling, this, [this] {
                    centreAgain();
                    deleteLater();
                });
            }
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && again_ < kMostAgain
                   && window_->windowState() == Qt::WindowNoState) {
            // Queued: the size that the window puts back comes in first.
            QMetaObject::invokeMethod(this, &CentreWhenExposed::centreAgain, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void centreAgain()
    {
        const auto corner = centredCorner(window_);
        if (!corner || again_ >= kMostAgain || window_->windowState() != Qt::WindowNoState
            || frameNow(window_).topLeft() == *corner)
            return;
        ++again_;
        moveFrame(window_, *corner);
    }

    QWidget* window_;
    bool settling_ = false;
    int again_ = 0;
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
