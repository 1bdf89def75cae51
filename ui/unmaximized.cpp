#include "ui/unmaximized.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Set on a window once it has its keeper.
constexpr char kKept[] = "tudodKeptUnmaximized";

// Watches one fixed-size window.
class FixedSizeKeeper : public QObject {
public:
    explicit FixedSizeKeeper(QWidget* window) : QObject(window), window_(window), fixedSize_(window->minimumSize())
    {
        window->installEventFilter(this);
        // Told at once, from within the request, before Qt asks the
        // compositor for anything that the new limits would not allow.
        connect(window->windowHandle(), &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (state == Qt::WindowMaximized && !lifted_)
                liftLimits();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        if (lifted_ && (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Resize)) {
            QMetaObject::invokeMethod(this, &FixedSizeKeeper::settle, Qt::QueuedConnection);
        } else if (!lifted_ && event->type() == QEvent::Resize && window_->size() != fixedSize_) {
            // Qt 6.8 takes the size that the compositor offers while the
            // learner drags an edge, beyond the window's own limits
            // (HACKING.md, "Platform quirks"): the window answers at its own.
            QMetaObject::invokeMethod(this, &FixedSizeKeeper::refix, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void liftLimits()
    {
        fixedSize_ = window_->minimumSize();
        lifted_ = true;
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }

    // Maximized: asks to be restored. Restored to its own size: fixed again.
    void settle()
    {
        if (!lifted_)
            return;
        if (window_->windowState() & Qt::WindowMaximized) {
            window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
        } else if (window_->size() == fixedSize_) {
            lifted_ = false;
            window_->setFixedSize(fixedSize_);
        }
    }

    void refix()
    {
        if (!lifted_ && window_->size() != fixedSize_)
            window_->resize(fixedSize_);
    }

    QWidget* window_;
    QSize fixedSize_;
    bool lifted_ = false;
};

class FixedSizeWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow())
            return false;
        // Looked at once the window has shown: a message box fixes its
        // size in its own handler of this event, after the filters.
        QMetaObject::invokeMethod(
            this,
            [widget = QPointer<QWidget>(static_cast<QWidget*>(watched))] {
                if (widget != nullptr && widget->isWindow() && widget->windowHandle() != nullptr
                    && widget->minimumSize() == widget->maximumSize() && !widget->property(kKept).toBool()) {
                    widget->setProperty(kKept, true);
                    new FixedSizeKeeper(widget);
                }
            },
            Qt::QueuedConnection);
        return false;
    }
};

} // namespace

void keepFixedSizeWindowsUnmaximized(QApplication& app)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        app.installEventFilter(new FixedSizeWatcher(&app));
}
