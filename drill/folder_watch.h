// What tells the drill that its folder has changed: the kernel's inotify on
// the folder itself, behind an interface so that the tests drive a fake.
//
// The watch is set by the folder's descriptor, through /proc/self/fd, and
// that path is looked up like any other: on a share that answers late it
// waits, so watch() runs off the event loop. Where no watch can be had (the
// user's inotify instances or watches used up), the folder is followed as
// a share is, when the program is active again.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>

namespace drill {

// What the events since they were last taken say.
struct WatchNews {
    // A question file may have come, gone or been renamed.
    bool changed = false;
    // The kernel's queue overflowed: events were lost, so anything may have
    // changed.
    bool overflowed = false;
    // The folder itself was moved, or removed, and its watch may be gone
    // with it. The kernel tells a removal only once nothing holds the folder
    // open, and the program holds it: each listing looks at the path itself.
    bool folderGone = false;

    bool any() const { return changed || overflowed || folderGone; }
    bool operator==(const WatchNews&) const = default;
};

class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // Readable while events wait to be taken; -1 where none ever come.
    virtual int descriptor() const = 0;
    // Watches the folder open as folderFd, in place of any folder before.
    // May wait on the file system: call it off the event loop. False when
    // no watch could be had.
    virtual bool watch(int folderFd) = 0;
    // The events waiting, read without waiting.
    virtual WatchNews take() = 0;
};

// What a run of inotify events says of the folder watched as watch; events
// of other watches (one given up for a folder replaced) say nothing.
WatchNews newsOf(std::span<const std::byte> events, int watch);

// The kernel's inotify: one instance, one watch at a time.
class InotifyWatch final : public FolderWatch {
public:
    // None when no instance can be had.
    static std::unique_ptr<InotifyWatch> open();
    ~InotifyWatch() override;
    InotifyWatch(const InotifyWatch&) = delete;
    InotifyWatch& operator=(const InotifyWatch&) = delete;

    int descriptor() const override { return fd_; }
    bool watch(int folderFd) override;
    WatchNews take() override;

private:
    explicit InotifyWatch(int fd) : fd_(fd) {}

    const int fd_;
    // Set on the listing's thread, read on the loop's.
    std::atomic<int> watch_{-1};
};

} // namespace drill
