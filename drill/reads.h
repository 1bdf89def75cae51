// Where the drill reads the file system: a question file on a share may
// answer in seconds or never, and the window must go on meanwhile. A read
// runs away from the event loop; its finish then runs on the loop as a step
// of its own, and what the finish throws reaches the error box as a
// handler's error does. One read is pending at a time: while one is, the
// drill takes no click that would start another or judge what it reads.
#pragma once

#include <exception>
#include <functional>

namespace drill {

class Reads {
public:
    // Runs away from the event loop; it may block for as long as the file
    // system makes it, and throws drill::Error when the read fails.
    using Read = std::function<void()>;
    // Runs on the event loop once read has returned, with what it threw;
    // it does the step's visible work and rethrows the failure, if any.
    using Finish = std::function<void(std::exception_ptr failure)>;

    virtual ~Reads() = default;
    virtual void start(Read read, Finish finish) = 0;
    virtual bool pending() const = 0;

    // Runs read, giving back what it threw, for its finish.
    static std::exception_ptr run(const Read& read) noexcept;
};

// Reads done at once, inside start(), on the caller's thread: for the
// drill's own tests and for callers that have no event loop. What finish
// throws comes out of start().
class ImmediateReads final : public Reads {
public:
    void start(Read read, Finish finish) override;
    bool pending() const override { return pending_; }

private:
    bool pending_ = false;
};

} // namespace drill
