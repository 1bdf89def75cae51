#include "drill/following.h"

#include <algorithm>
#include <utility>

namespace drill {

void Following::start()
{
    if (std::exchange(started_, true))
        return;
    listNow();
}

void Following::news(const WatchNews& news, Clock::time_point now)
{
    if (!started_)
        return;
    // Whatever is at the path is watched afresh, whatever a pending
    // listing, which set out before, tells.
    if (news.folderGone) {
        watched_ = false;
        watchLost_ = true;
    }
    if (news.any())
        changedAt(now);
}

void Following::changedAt(Clock::time_point now)
{
    if (!first_)
        first_ = now;
    due_ = std::min(now + kQuiet, *first_ + kLongest);
    // A pending listing asks for its wake-up once it is in.
    if (!pending_)
        host_.wakeIn(std::max(due_ - now, Clock::duration::zero()));
}

void Following::wake(Clock::time_point now)
{
    if (pending_ || !first_)
        return;
    if (now < due_) {
        host_.wakeIn(due_ - now);
        return;
    }
    listNow();
}

void Following::cameBack()
{
    // The window's first activation comes before the start's names do.
    if (!started_)
        return;
    if (pending_)
        again_ = true;
    else
        listNow();
}

void Following::listNow()
{
    first_.reset();
    again_ = false;
    watchLost_ = false;
    pending_ = true;
    host_.list({.watch = !watched_});
}

void Following::listed(const Listed& listed, Clock::time_point now)
{
    pending_ = false;
    const bool gone = listed.outcome == ListingOutcome::Gone;
    watched_ = !gone && listed.watched && !watchLost_;
    // Gone from its path and not back yet: looked for again in a while. A
    // failed listing is tried again at the next change or return alone, so
    // that a share that fails is not asked again and again.
    if (gone) {
        first_ = now;
        due_ = now + kLookAgain;
    }
    if (again_) {
        listNow();
        return;
    }
    if (first_)
        host_.wakeIn(std::max(due_ - now, Clock::duration::zero()));
}

} // namespace drill
