// A folder watch that a test drives: its news are what the test tells, and
// its descriptor a pipe's end, so that the window hears of them as it hears
// of the kernel's. And the window following its folder with one.
#pragma once

#include "drill/folder_watch.h"
#include "drill/followed_folder.h"
#include "tests/widget_fixture.h"

#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

class FakeWatch final : public drill::FolderWatch {
public:
    FakeWatch()
    {
        if (::pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0)
            qFatal("no pipe");
    }
    ~FakeWatch() override
    {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    int descriptor() const override { return pipe_[0]; }
    bool watch(int) override
    {
        std::unique_lock lock(mutex_);
        ++watches_;
        held_.wait(lock, [this] { return !holding_; });
        return grant_;
    }
    drill::WatchNews take() override
    {
        char bytes[64];
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {}
        const std::lock_guard lock(mutex_);
        return std::exchange(news_, {});
    }

    void tell(const drill::WatchNews& news)
    {
        {
            const std::lock_guard lock(mutex_);
            news_.changed |= news.changed;
            news_.overflowed |= news.overflowed;
            news_.folderGone |= news.folderGone;
        }
        if (::write(pipe_[1], "x", 1) != 1)
            qFatal("pipe full");
    }
    void grant(bool granted)
    {
        const std::lock_guard lock(mutex_);
        grant_ = granted;
    }
    // Holds the next watch() until released: a listing held by a share.
    void hold(bool holding)
    {
        {
            const std::lock_guard lock(mutex_);
            holding_ = holding;
        }
        held_.notify_all();
    }
    int watches()
    {
        const std::lock_guard lock(mutex_);
        return watches_;
    }

private:
    int pipe_[2];
    std::mutex mutex_;
    std::condition_variable held_;
    drill::WatchNews news_;
    bool grant_ = true;
    bool holding_ = false;
    int watches_ = 0;
};

// The window shown, following the folder with the fake watch, its first
// listing in; the watch stays the window's.
FakeWatch* follow(WidgetFixture& f, bool holdFirstListing = false)
{
    auto watch = std::make_unique<FakeWatch>();
    FakeWatch* fake = watch.get();
    fake->hold(holdFirstListing);
    f.form().followFolder(drill::HeldFolder::working(), std::move(watch),
                          std::make_shared<const drill::FileNameOrder>("C"));
    if (!f.showAndActivate())
        qFatal("the window did not show");
    if (!holdFirstListing && !QTest::qWaitFor([&f] { return !f.form().drill().listings().pending(); }))
        qFatal("the first listing did not come in");
    return fake;
}

} // namespace
