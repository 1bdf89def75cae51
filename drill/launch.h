// The one place the program starts a thread: each read that may wait on a
// share (the start's names read ahead, a pose, a reveal, a followed
// folder's listing) is launched here, and lands here.
//
// A launched read runs on a detached thread of its own: a share that
// answers late or never holds that thread alone, and never the program's
// exit (a thread pool would wait for its threads as the program ends).
// What it comes back with is a Landing: waited for with a deadline by a
// caller that has no event loop yet (the start, before Qt), or handed to
// the loop once it has landed, by a Launcher.
#pragma once

#include "drill/reads.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace drill {

class Landing {
public:
    using Clock = std::chrono::steady_clock;

    // Lands with what the work threw; only the first call counts. Runs what
    // whenLanded() was given, here, on the landing thread.
    void land(std::exception_ptr failure = nullptr);
    // True once it has landed, by the deadline at the latest.
    bool waitUntil(Clock::time_point deadline) const;
    void wait() const;
    bool landed() const;
    // What the work threw; only once it has landed.
    std::exception_ptr failure() const;
    // Runs then once it has landed: on the landing thread, or here and now
    // when it has landed already.
    void whenLanded(std::function<void()> then);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable landedCondition_;
    bool landed_ = false;
    std::exception_ptr failure_;
    std::vector<std::function<void()>> then_;
};

// Runs work on a detached thread of its own; where no thread can be had,
// here, before it returns, as a program without threads would.
std::shared_ptr<Landing> launch(std::function<void()> work);

// The drill's reads, launched, with their finishes handed to the event loop.
// The loop's side is wake(): called from the landing thread, it has the
// loop call takeLanded() as an event of its own.
class Launcher : public Reads {
public:
    // Asks the loop, from any thread, to call takeLanded(). Called under the
    // launcher's lock, which its destructor takes too: whatever it reaches
    // is there while it runs.
    using Wake = std::function<void()>;

    static constexpr std::chrono::milliseconds kGrace{30};

    explicit Launcher(Wake wake);
    // A read that lands later finds nobody to tell.
    ~Launcher() override;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // How long start() waits for a read to land inside it; 0 for reads that
    // never finish inside it.
    void setGrace(std::chrono::milliseconds grace) { grace_ = grace; }
    std::chrono::milliseconds grace() const { return grace_; }

    // On the loop: the finishes of the reads landed since the last call,
    // each through finishLate().
    void takeLanded();

protected:
    // A read that landed after start() had returned, on the loop; its finish
    // runs here by finished(), as an event of the loop's own.
    virtual void finishLate(Id id, std::exception_ptr failure) { finished(id, failure); }
    // A read has not landed within the grace: it goes on past start().
    virtual void goneOn(Id) {}

    void begin(Id id, Read read) override;
    void awaitLanding(Id id, std::shared_ptr<Landing> landing) override;

private:
    struct Channel;

    std::shared_ptr<Channel> channel_;
    std::chrono::milliseconds grace_ = kGrace;
};

} // namespace drill
