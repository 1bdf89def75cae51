// The one place the program starts a thread: each read that may wait on a
// share (the start's names read ahead, a pose, a reveal, a followed
// folder's listing) is launched here, and lands here.
//
// A launched read runs on a detached thread of its own: a share that
// answers late or never holds that thread alone, and never the program's
// exit (a thread pool would wait for its threads as the program ends).
// What it comes back with is a Landing: waited for with a deadline by a
// caller that has no event loop yet (the start, before Qt), or handed to
// the loop once it has landed, by a Launcher (launch.h).
#pragma once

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

} // namespace drill
