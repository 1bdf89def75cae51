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
//
// A read goes through named states, and only these reads change them:
//   Pending  started, its read not yet returned;
//   Filling  returned, its finish showing the result (in steps, perhaps);
//   Left     left by the learner while Pending, its read still out;
//   Done     finished, its result all shown;
//   Failed   finished with its read's failure, or told failed by its finish.
// Pending and Filling are the pending read's; Left are the reads left
// behind; Done and Failed are ends, and the latest read's is kept.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace drill {

class Landing;

enum class ReadState { Pending, Filling, Left, Done, Failed };

class Reads {
public:
    // Runs away from the event loop; it may block for as long as the file
    // system makes it, and throws drill::Error when the read fails.
    using Read = std::function<void()>;
    // Runs on the event loop once read has returned, with what it threw;
    // it does the step's visible work and rethrows the failure, if any.
    using Finish = std::function<void(std::exception_ptr failure)>;
    // Ends a read whose finish shows its result in steps, once the last is
    // shown: Done, or Failed. Only the first call counts.
    using Filled = std::function<void(ReadState end)>;
    // A finish that may show its result in steps: a finish that keeps a copy
    // of filled keeps the read Filling (no read starts, no click is taken)
    // until it calls it; one that keeps none ends the read as it returns,
    // Failed if the read failed or the finish threw.
    using Fill = std::function<void(std::exception_ptr failure, const Filled& filled)>;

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
    bool start(Read read, Fill fill, Kind kind = Kind::Listing);
    // The same for a read launched already, such as the start's names read
    // ahead: its finish once it has landed.
    bool await(std::shared_ptr<Landing> landing, Fill fill, Kind kind = Kind::Listing);

    bool pending() const { return current_.has_value(); }
    // What the pending read is for; none while none is.
    std::optional<Kind> pendingKind() const;
    // The pending read's state, or, with none, how the latest one ended.
    ReadState state() const;

    // Leaves the pending pose or reveal: its finish never runs, and its
    // read, if it ever returns, changes nothing. Nothing for a read that
    // is not the learner's to leave, or that is Filling.
    std::optional<Kind> leave();
    std::size_t leftBehind() const;

    // Runs read, giving back what it threw, for its finish.
    static std::exception_ptr run(const Read& read) noexcept;

protected:
    using Id = std::uint64_t;

    // Runs read where these reads put it. Once it has returned, finished()
    // comes with its id: inside begin(), or later from the event loop.
    virtual void begin(Id id, Read read) = 0;
    // The same for a read launched already; by default a read that waits
    // for it to land.
    virtual void awaitLanding(Id id, std::shared_ptr<Landing> landing);
    // A read has returned: its finish runs if it is the pending read. A
    // read that was left is no longer counted.
    void finished(Id id, std::exception_ptr failure);
    // The pending read has ended or was left; no read is pending now.
    virtual void ended() {}

    bool isPending(Id id) const { return current_ == id; }

private:
    struct Entry {
        Kind kind;
        ReadState state;
        Fill fill;
    };

    // With kMostLeftBehind reads left behind, runs fill with the failure
    // and says so.
    bool refusedForLeft(const Fill& fill);
    Id enter(Fill fill, Kind kind);
    void end(Id id, ReadState end);

    // Every read that is Pending, Filling or Left.
    std::map<Id, Entry> reads_;
    std::optional<Id> current_;
    ReadState last_ = ReadState::Done;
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
