#include "drill/landing.h"

#include <system_error>
#include <thread>
#include <utility>

namespace drill {

void Landing::land(std::exception_ptr failure)
{
    std::vector<std::function<void()>> then;
    {
        const std::lock_guard lock(mutex_);
        if (landed_)
            return;
        landed_ = true;
        failure_ = std::move(failure);
        then.swap(then_);
    }
    landedCondition_.notify_all();
    for (const std::function<void()>& told : then)
        told();
}

bool Landing::waitUntil(Clock::time_point deadline) const
{
    std::unique_lock lock(mutex_);
    return landedCondition_.wait_until(lock, deadline, [this] { return landed_; });
}

void Landing::wait() const
{
    std::unique_lock lock(mutex_);
    landedCondition_.wait(lock, [this] { return landed_; });
}

bool Landing::landed() const
{
    const std::lock_guard lock(mutex_);
    return landed_;
}

std::exception_ptr Landing::failure() const
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

void Landing::whenLanded(std::function<void()> then)
{
    {
        const std::lock_guard lock(mutex_);
        if (!landed_) {
            then_.push_back(std::move(then));
            return;
        }
    }
    then();
}

std::shared_ptr<Landing> launch(std::function<void()> work)
{
    auto landing = std::make_shared<Landing>();
    const auto run = [landing](std::function<void()> work) {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // What the work holds goes before it lands, so that whoever waits
        // for the landing finds the thread done with it.
        work = nullptr;
        landing->land(failure);
    };
    try {
        // Detached: a share that never answers must not keep the program
        // from ending, as a joined thread or std::async's future would.
        std::thread(run, work).detach();
    } catch (const std::system_error&) {
        run(work);
    }
    return landing;
}

} // namespace drill
