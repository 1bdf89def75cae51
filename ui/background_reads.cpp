#include "ui/background_reads.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <algorithm>
#include <utility>

BackgroundReads::BackgroundReads(Guard guard, QObject* parent)
    : QObject(parent),
      // A queued call to this object, by name: Qt drops it should the object
      // go before the loop takes it, and it carries nothing of the program's
      // from the landing thread (see drill::Launcher's channel).
      drill::Launcher([this] { QMetaObject::invokeMethod(this, "takeLandedReads", Qt::QueuedConnection); }),
      guard_(std::move(guard))
{
    alarm_ = [this](std::chrono::milliseconds after, std::function<void()> then) {
        // start() has waited out the grace already.
        QTimer::singleShot(std::max(after - grace(), std::chrono::milliseconds(0)), this, std::move(then));
    };
}

BackgroundReads::~BackgroundReads()
{
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
}

void BackgroundReads::begin(Id id, Read read)
{
    Q_EMIT pendingChanged(true);
    drill::Launcher::begin(id, std::move(read));
}

void BackgroundReads::awaitLanding(Id id, std::shared_ptr<drill::Landing> landing)
{
    Q_EMIT pendingChanged(true);
    drill::Launcher::awaitLanding(id, std::move(landing));
}

void BackgroundReads::finishLate(Id id, std::exception_ptr failure)
{
    guard_([this, id, failure] { finished(id, failure); });
}

void BackgroundReads::goneOn(Id id)
{
    alarm_(kSlow, [this, id] { becameSlow(id); });
}

void BackgroundReads::becameSlow(Id id)
{
    if (!isPending(id) || busyCursor_)
        return;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busyCursor_ = true;
    Q_EMIT slow();
}

void BackgroundReads::ended()
{
    Q_EMIT pendingChanged(false);
    if (!busyCursor_)
        return;
    busyCursor_ = false;
    QApplication::restoreOverrideCursor();
    Q_EMIT settled();
}
