// The learner's folder, held by a descriptor: the program never makes it
// the working folder, since a folder on a share may answer a look-up in
// seconds or never, and every look-up that Qt makes relative to the working
// folder would then wait with it on the window's thread.
#pragma once

#include <mutex>

namespace drill {

// A descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() noexcept = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept;
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The working folder of this moment, by a descriptor that asks its file
// system nothing (O_PATH): taken on the window's thread, it names the folder
// for a thread that opens it, and lets the program leave it.
Descriptor workingFolder();

// Where the question files are opened, each relative to the folder's
// descriptor. A read takes its own duplicate as it starts, so that closing
// or replacing the folder meanwhile leaves a read that is still waiting on
// the share with the descriptor it began with, and never with a number
// since reused. Shared by the window's thread and the thread that opens the
// folder.
class QuestionFolder {
public:
    // The working folder of each read's start: for the drill's tests and
    // callers that make the question folder the working one.
    struct Working {};
    explicit QuestionFolder(Working) : working_(true) {}
    // No folder yet: a read before one is held fails.
    QuestionFolder() = default;

    // The folder from now on; the one held before is closed.
    void hold(Descriptor folder);
    void close();
    // A descriptor of the folder for one read. Throws InOutError where none
    // can be had.
    Descriptor duplicate() const;
    // The descriptor held now, -1 for none; for tests.
    int held() const;

private:
    mutable std::mutex mutex_;
    bool working_ = false;
    Descriptor folder_;
};

} // namespace drill
