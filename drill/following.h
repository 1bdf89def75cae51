// When the folder is listed again while the drill follows it. Free of Qt
// and of the clock: the window hands in the events and the time, and
// starts the listings and the wake-ups that this asks for.
//
// The folder followed is the one at its path. Each listing
// (drill/followed_folder.h) checks that the path still leads to the folder
// held, and opens the one there when it does not: the kernel tells a removal of a folder that the program holds open
// only once it lets go, and a move of its parent never. A folder gone from
// its path is looked for there again every kLookAgain; a listing that
// failed keeps the list, and waits for the next change or return.
//
// A burst of events is one change: the folder is listed once the events
// have been quiet for kQuiet, or kLongest after the first of them, whatever
// comes after it. One listing is pending at most; what changes meanwhile
// waits for it, and is listed once it is in.
#pragma once

#include "drill/folder_watch.h"

#include <chrono>
#include <optional>

namespace drill {

// How a listing of a folder ended: read to its end; stopped part-way (an
// I/O error, a share that timed out), when the names it found are not the
// folder's; or the folder no longer at its path.
enum class ListingOutcome { Listed, Failed, Gone };

class Following {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kQuiet{200};
    static constexpr std::chrono::milliseconds kLongest{1000};
    // How often a folder gone from its path is looked for there again.
    static constexpr std::chrono::milliseconds kLookAgain{1000};

    struct Listing {
        // Set the watch first, as none is set now.
        bool watch = false;
    };
    struct Listed {
        ListingOutcome outcome = ListingOutcome::Listed;
        // A watch is now set on the folder listed.
        bool watched = false;
    };

    class Host {
    public:
        virtual ~Host() = default;
        // Lists the folder off the event loop; listed() follows, on the loop.
        virtual void list(Listing listing) = 0;
        // wake() once that much time has gone, in place of any wake-up asked
        // for before.
        virtual void wakeIn(Clock::duration after) = 0;
    };

    explicit Following(Host& host) : host_(host) {}

    // The first listing, which sets the watch before it lists; nothing
    // before it starts a listing.
    void start();
    void news(const WatchNews& news, Clock::time_point now);
    void wake(Clock::time_point now);
    // The learner is back in the program from another one: listed at once,
    // for the folders whose changes nothing tells.
    void cameBack();
    void listed(const Listed& listed, Clock::time_point now);

    bool pending() const { return pending_; }
    bool watched() const { return watched_; }

private:
    void changedAt(Clock::time_point now);
    void listNow();

    Host& host_;
    bool started_ = false;
    bool pending_ = false;
    bool watched_ = false;
    // The folder went from its path since the pending listing set out.
    bool watchLost_ = false;
    bool again_ = false;
    // A change waits: when the first of it came, and when it is listed.
    std::optional<Clock::time_point> first_;
    Clock::time_point due_;
};

} // namespace drill
