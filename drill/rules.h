// The drill's rules: the folder's listing, drill start, posing a question,
// the countdown tick, the crib reveal and judging, in rounds where the drill
// state has one (drill/round.h). Each method is the body of the window
// handler of the same name, listFolder() that of the window's first showing; errors leave it as exceptions
// (drill::Error) for the window's error box. The listing, posing and the reveal read through Reads: what comes before
// the read happens at once, the rest once the bytes are there. While a read is pending, the clicks that would start
// another read or judge what it reads are dropped, and leaveRead() (Esc) leaves a pose or a reveal. The crib pane's
// zoom (Memo2DblClick) has no rule here: it only moves a control, and is the window's alone.
#pragma once

#include "drill/file_list.h"
#include "drill/folder.h"
#include "drill/listings.h"
#include "drill/question_file.h"
#include "drill/reads.h"
#include "drill/state.h"
#include "drill/window_ops.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

namespace drill {

// The task box shows this many characters of a task at most (UTF-16 units,
// as Qt counts them), and then the line that says the rest is not shown: Qt
// lays out and shapes a line edit's whole text at every repaint, and the
// caret's every blink repaints it, in time that grows with the text and with how
// often its script changes: a line of nine scripts by turns took 180 ms to
// pose at 65536 characters, 70 ms at 16384. Posing reads no more of a file
// than that takes, four bytes a character at most.
inline constexpr int kTaskLength = 8192;
inline constexpr std::size_t kTaskBytes = 4 * kTaskLength;

// The most of a file that a reveal shows: a crib is read whole before it is
// shown, and a pane of millions of lines takes seconds to lay out.
inline constexpr CribLimits kCribLimits{.bytes = 32 * 1024 * 1024, .lines = 1000000};
// The crib pane's last line when the file goes on past them, or a crib was
// cut short as it went in; and the end of a task longer than its box.
inline constexpr std::string_view kRestNotShown = "[A fájl további része itt nem jelenik meg.]";

// Milliseconds since midnight, universal time: the random seed.
std::uint32_t millisecondsSinceMidnightUtc();

// Rounded to the nearest whole number, an exact half up; total must not be 0.
std::uint64_t roundedPercentage(std::uint64_t yes, std::uint64_t total) noexcept;

class Drill {
public:
    using SeedClock = std::function<std::uint32_t()>;
    // Opens a question file by its bare name, on the read's thread.
    using Open = std::function<std::unique_ptr<ByteSource>(const std::string&)>;
    // Called as each read starts, on the handler's thread: that read's Open,
    // which holds what it needs for as long as the read lasts. Tests put
    // failing sources here.
    using Opener = std::function<Open()>;

    // Each read opens its file relative to a duplicate of the folder's
    // descriptor of its own, taken as it starts.
    static Opener openerIn(std::shared_ptr<const QuestionFolder> folder);
    // The same Open for every read.
    static Opener always(Open open);

    // The reads run where reads puts them; without one, at once, inside the
    // handler, and a handler's error comes out of it. Without an opener, the
    // files open in the working folder. names are the start's, as Listings
    // takes them.
    Drill(DrillState& state, WindowOps& window, SeedClock seedClock = millisecondsSinceMidnightUtc,
          Opener opener = nullptr, Reads* reads = nullptr, PendingNames names = {});

    // Lists the folder into the list, when the window is first shown; the
    // window asks nothing more of the start's names.
    void listFolder();
    void FormActivate();
    void ScrollBar1Change();
    void feltesz(const std::string& fileName);
    void Button1Click();
    void FileListBox1DblClick();
    void Timer1Timer();
    void Button2Click();
    void Button3Click();

    // Leaves a pending pose or reveal. A pose left leaves the drill as it
    // was before its click, but for what the learner typed meanwhile; a
    // reveal left stands as one whose read failed at once, with no error.
    void leaveRead();

    // Whether a read of the drill's is pending: the start's listing, a pose
    // or a reveal.
    bool reading() const { return reads_.pending(); }
    // The folder's listings, for the window to follow the folder with and
    // to hear when the start's names are in.
    Listings& listings() { return listings_; }
    const Listings& listings() const { return listings_; }

private:
    // Poses from fileName; nameBefore is QuestionFileName as it was before
    // the click, for a pose that is left.
    void pose(const std::string& fileName, std::string nameBefore);
    // The steps of posing that come once the task is read.
    void showTask(const std::string& fileName, const std::string& firstLine);
    // In rounds: the next task of the round, which ends first when none is
    // left, with its box, and the next one starts.
    std::string drawInRound();
    void showRoundProgress();

    DrillState& state_;
    WindowOps& window_;
    SeedClock seedClock_;
    Opener opener_;
    ImmediateReads immediateReads_;
    Reads& reads_;
    Listings listings_;
    std::mt19937 random_;
    // QuestionFileName before the pending pose's click.
    std::string nameBeforePose_;
};

} // namespace drill
