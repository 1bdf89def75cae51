// Where the drill reads the file system: a question file on a share may
// answer in seconds or never, and the window must go on meanwhile. A read
// runs away from the event loop; its finish then runs on the loop as a step
// of its own, and what the finish throws reaches the error box as a
// handler's error does.
//
// One read is pending at a time, whoever starts it: a second start() is
// refused while one is, and the drill takes no click meanwhile that would
// start another or judge what it reads. Each read has an identity, and a
// finish runs only for the pending read: a read that was left (Esc) may
// still return, and then changes nothing.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <set>

namespace drill {

class Reads {
public:
    // Runs away from the event loop; it may block for as long as the file
    // system makes it, and throws drill::Error when the read fails.
    using Read = std::function<void()>;
    // Runs on the event loop once read has returned, with what it threw;
    // it does the step's visible work and rethrows the failure, if any.
    using Finish = std::function<void(std::exception_ptr failure)>;

    // What a read is for. The learner may leave a pose or a reveal; the
    // folder's listings are the drill's own, not theirs to leave.
    enum class Kind { Listing, Pose, Reveal };

    // Reads left behind that may still hold a file open: past these, no
    // other is started, so that a hung share piles up no more threads.
    static constexpr std::size_t kMostLeftBehind = 4;

    virtual ~Reads() = default;

    // Starts read, and its finish once it has returned. False, and nothing
    // runs, while another read is pending. With kMostLeftBehind reads left
    // behind, the finish runs at once with "Too many open files", as for a
    // read that failed, and no read starts.
    bool start(Read read, Finish finish, Kind kind = Kind::Listing);
    bool pending() const { return current_.has_value(); }
    // What the pending read is for; none while none is.
    std::optional<Kind> pendingKind() const { return current_ ? std::optional(current_->kind) : std::nullopt; }

    // Leaves the pending pose or reveal: its finish never runs, and its
    // read, if it ever returns, changes nothing. Nothing for a read that
    // is not the learner's to leave, or whose finish is running.
    std::optional<Kind> leave();
    std::size_t leftBehind() const { return left_.size(); }

    // Keeps the finished read pending (no read starts, no click is taken)
    // until the returned release runs: for a finish that shows its result
    // in steps. Only from inside a finish; release may run more than once.
    std::function<void()> holdOn();

    // Runs read, giving back what it threw, for its finish.
    static std::exception_ptr run(const Read& read) noexcept;

protected:
    using Id = std::uint64_t;

    // Runs read where these reads put it. Once it has returned, finished()
    // comes with its id: inside begin(), or later from the event loop.
    virtual void begin(Id id, Read read) = 0;
    // A read has returned: its finish runs if it is the pending read. A
    // read that was left is no longer counted.
    void finished(Id id, std::exception_ptr failure);
    // The pending read has ended or was left; no read is pending now.
    virtual void ended() {}

    bool isPending(Id id) const { return current_ && current_->id == id; }

private:
    struct Current {
        Id id;
        Kind kind;
        Finish finish;
        bool finishing = false;
        int holds = 0;
    };

    void end();

    std::optional<Current> current_;
    std::set<Id> left_;
    Id next_ = 1;
};

// Reads done at once, inside start(), on the caller's thread: for the
// drill's own tests and for callers that have no event loop. What finish
// throws comes out of start().
class ImmediateReads final : public Reads {
private:
    void begin(Id id, Read read) override;
};

} // namespace drill
