// The folder's listings into the file list, each a read of the drill's:
// the start's, once, when the window is first shown, and with following,
// one after each change of the folder, when Following says.
//
// The start's listing is one of the drill's reads, of the kind the learner
// does not leave: while it is pending, the clicks that read are dropped as
// for any read, so that a pose waits for the names it poses from. A followed
// folder's listings run on reads of their own, quiet ones, so that one held
// by a share holds no click, shows nothing, says nothing and is none of the
// reads left behind. One of them is pending at most, until its rows are all
// in the list; what changes meanwhile waits for it.
#pragma once

#include "drill/file_list.h"
#include "drill/folder_watch.h"
#include "drill/followed_folder.h"
#include "drill/following.h"
#include "drill/reads.h"
#include "drill/window_ops.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace drill {

class Listings final : private Following::Host {
public:
    using Clock = Following::Clock;

    // What following the folder takes.
    struct Follow {
        HeldFolder folder;
        // None where no watch can be had: the folder is then listed again
        // only when the learner comes back to the program.
        std::shared_ptr<FolderWatch> watch;
        std::shared_ptr<const FileNameOrder> order;
        // Where the listings run, away from the event loop.
        Reads* reads = nullptr;
        // Asks for wake() once that much time has gone, in place of any
        // wake-up asked for before.
        std::function<void(Clock::duration after)> wakeIn;
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
    };

    // The start's names are those of a thread that reads the folder ahead
    // (readFolderAhead), or, with none, the working folder's, read as the
    // listing starts. reads are the drill's.
    Listings(WindowOps& window, Reads& reads, PendingNames names);

    // The start's listing; only once. What its read throws comes out of its
    // finish, for the error box, once then has run.
    void listAtStart();
    // The start's names are in the list, or its listing has failed.
    bool listed() const { return listed_; }
    // Runs then once listed(), before a failure's error; at once if so.
    void whenListed(std::function<void()> then);

    // Hears the list's names whenever a listing has changed them, as the
    // list is about to show them.
    void onNames(std::function<void(const std::vector<std::string>&)> heard) { onNames_ = std::move(heard); }

    // Follows the folder from the start's names on; only once.
    void follow(Follow follow);
    // The watch has events waiting.
    void watchSaid();
    // The time asked for by wakeIn has gone.
    void wake();
    // The learner is back in the program from another one.
    void cameBack();

    // Test hooks: whether a listing is pending (the start's, or the
    // followed folder's until its rows are all in), and how many listings
    // of the followed folder have started.
    bool pending() const { return (started_ && !listed_) || following_.pending(); }
    int followListings() const { return followListings_; }

private:
    // Following::Host
    void list(Following::Listing listing) override;
    void wakeIn(Clock::duration after) override;

    WindowOps& window_;
    Reads& reads_;
    PendingNames startNames_;
    bool started_ = false;
    bool listed_ = false;
    std::vector<std::function<void()>> whenListed_;
    // The names in the list, as the listings have left it.
    std::vector<std::string> names_;
    std::function<void(const std::vector<std::string>&)> onNames_;
    std::unique_ptr<Follow> follow_;
    // Where the folder is looked for when it has been replaced, and which
    // folder the watch is on.
    FollowedFolder followed_;
    Following following_{*this};
    int followListings_ = 0;
};

} // namespace drill
