#include "ui/background_reads.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

// What the read's thread and the window share of one read.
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
};

BackgroundReads::BackgroundReads(Kind kind, Guard guard, QObject* parent)
    : QObject(parent), kind_(kind), guard_(std::move(guard)), channel_(std::make_shared<Channel>())
{
    if (kind_ == Kind::Quiet)
        grace_ = std::chrono::milliseconds(0);
    channel_->reads = this;
    slowTimer_.setSingleShot(true);
    connect(&slowTimer_, &QTimer::timeout, this, [this] {
        if (!pending())
            return;
        QApplication::setOverrideCursor(Qt::BusyCursor);
        busyCursor_ = true;
        Q_EMIT slow();
    });
}

BackgroundReads::~BackgroundReads()
{
    const std::lock_guard lock(channel_->mutex);
    channel_->reads = nullptr;
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
}

void BackgroundReads::start(Read read, Finish finish)
{
    auto job = std::make_shared<Job>();
    finish_ = std::move(finish);
    job_ = job;
    try {
        std::thread([job, channel = channel_, read] {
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
            if (channel->reads != nullptr)
                QMetaObject::invokeMethod(channel->reads, &BackgroundReads::completed, Qt::QueuedConnection);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: read here, as a program without threads would;
        // a quiet read's finish still comes as an event of its own.
        job->failure = run(read);
        job->finished = true;
        if (kind_ == Kind::Quiet)
            QMetaObject::invokeMethod(this, &BackgroundReads::completed, Qt::QueuedConnection);
        else
            conclude(job->failure);
        return;
    }
    std::unique_lock lock(job->mutex);
    // A quiet read's finish never runs inside its start, which the caller
    // may not expect to run it.
    if (kind_ == Kind::Learners && job->done.wait_for(lock, grace_, [&job] { return job->finished; })) {
        const std::exception_ptr failure = job->failure;
        lock.unlock();
        conclude(failure);
        return;
    }
    if (kind_ == Kind::Quiet && job->finished) {
        // Done already, and not told: its finish comes as the next event.
        lock.unlock();
        QMetaObject::invokeMethod(this, &BackgroundReads::completed, Qt::QueuedConnection);
        return;
    }
    job->posted = true;
    lock.unlock();
    if (kind_ == Kind::Learners)
        slowTimer_.start(std::max(kSlow - grace_, std::chrono::milliseconds(0)));
}

void BackgroundReads::completed()
{
    if (!job_)
        return;
    std::exception_ptr failure;
    {
        const std::lock_guard lock(job_->mutex);
        failure = job_->failure;
    }
    guard_([this, failure] { conclude(failure); });
}

void BackgroundReads::conclude(std::exception_ptr failure)
{
    job_.reset();
    slowTimer_.stop();
    if (busyCursor_) {
        busyCursor_ = false;
        QApplication::restoreOverrideCursor();
        Q_EMIT settled();
    }
    // Taken first: the finish may start the next read.
    const Finish finish = std::exchange(finish_, nullptr);
    finish(failure);
}
