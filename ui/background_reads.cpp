#include "ui/background_reads.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// What the read's thread and start() share of one read.
struct BackgroundReads::Job {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Whether start() has given up waiting, so that the thread posts.
    bool posted = false;
    std::exception_ptr failure;
};

// Where a thread tells of its read; emptied when the reads go, so that a
// thread that returns later finds nobody to tell.
struct BackgroundReads::Channel {
    std::mutex mutex;
    BackgroundReads* reads = nullptr;
    // The reads done and not yet taken by the loop. Handed over here, under
    // this lock, rather than in a posted functor: the functor would be made
    // on the read's thread and read on the loop's, ordered only by Qt's
    // event queue, which ThreadSanitizer does not see.
    std::vector<std::pair<std::shared_ptr<Job>, Id>> done;
};

BackgroundReads::BackgroundReads(Guard guard, QObject* parent)
    : QObject(parent), guard_(std::move(guard)), channel_(std::make_shared<Channel>())
{
    channel_->reads = this;
    alarm_ = [this](std::chrono::milliseconds after, std::function<void()> then) {
        // start() has waited out the grace already.
        QTimer::singleShot(std::max(after - grace_, std::chrono::milliseconds(0)), this, std::move(then));
    };
}

BackgroundReads::~BackgroundReads()
{
    const std::lock_guard lock(channel_->mutex);
    channel_->reads = nullptr;
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
}

void BackgroundReads::begin(Id id, Read read)
{
    Q_EMIT pendingChanged(true);
    auto job = std::make_shared<Job>();
    try {
        std::thread([job, channel = channel_, read, id] {
            const std::exception_ptr failure = run(read);
            std::unique_lock lock(job->mutex);
            job->finished = true;
            job->failure = failure;
            if (!job->posted) {
                job->done.notify_one();
                return;
            }
            lock.unlock();
            const std::lock_guard toldLock(channel->mutex);
            if (channel->reads != nullptr) {
                channel->done.emplace_back(job, id);
                QMetaObject::invokeMethod(channel->reads, "takeCompleted", Qt::QueuedConnection);
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: read here, as a program without threads would.
        finished(id, run(read));
        return;
    }
    std::unique_lock lock(job->mutex);
    if (job->done.wait_for(lock, grace_, [&job] { return job->finished; })) {
        const std::exception_ptr failure = job->failure;
        lock.unlock();
        finished(id, failure);
        return;
    }
    job->posted = true;
    lock.unlock();
    alarm_(kSlow, [this, id] { becameSlow(id); });
}

void BackgroundReads::takeCompleted()
{
    std::vector<std::pair<std::shared_ptr<Job>, Id>> done;
    {
        const std::lock_guard lock(channel_->mutex);
        done.swap(channel_->done);
    }
    for (const auto& [job, id] : done)
        completed(*job, id);
}

void BackgroundReads::completed(Job& job, Id id)
{
    std::exception_ptr failure;
    {
        // Taken under the job's lock, which orders what the read wrote
        // before the finish reads it.
        const std::lock_guard lock(job.mutex);
        failure = job.failure;
    }
    guard_([this, id, failure] { finished(id, failure); });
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
