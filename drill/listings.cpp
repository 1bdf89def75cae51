#include "drill/listings.h"

#include "drill/folder_changes.h"

#include <exception>
#include <utility>

namespace drill {

Listings::Listings(WindowOps& window, Reads& reads, PendingNames names)
    : window_(window), reads_(reads), startNames_(std::move(names))
{
}

void Listings::listAtStart()
{
    if (std::exchange(started_, true))
        return;
    if (!startNames_.valid())
        startNames_ = readFolderAhead();
    // Shared, as a read is copied; the folder thread's names, or its
    // exception, come out of it on the loop, once they are in.
    auto pending = std::make_shared<PendingNames>(std::move(startNames_));
    const Reads::Fill finish = [this, pending](std::exception_ptr failure, const Reads::Filled&) {
        std::vector<std::string> names;
        if (!failure) {
            try {
                names = pending->get();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (!failure) {
            names_ = names;
            window_.fillList(std::move(names));
            if (onNames_)
                onNames_(names_);
        }
        listed_ = true;
        // A folder that failed is followed too: it may come.
        if (follow_)
            following_.start();
        for (const std::function<void()>& then : std::exchange(whenListed_, {}))
            then();
        if (failure)
            std::rethrow_exception(failure);
    };
    // The folder thread's own landing, where there is one: no second thread
    // waits on it. Names of another's making are waited for by a read.
    if (const std::shared_ptr<Landing>& landing = pending->landing())
        reads_.await(landing, finish, Reads::Kind::Listing);
    else
        reads_.start([pending] { pending->wait(); }, finish, Reads::Kind::Listing);
}

void Listings::whenListed(std::function<void()> then)
{
    if (listed_)
        then();
    else
        whenListed_.push_back(std::move(then));
}

void Listings::follow(Follow follow)
{
    if (follow_)
        return;
    follow_ = std::make_unique<Follow>(std::move(follow));
    if (listed_)
        following_.start();
}

void Listings::watchSaid()
{
    if (follow_ && follow_->watch)
        following_.news(follow_->watch->take(), follow_->now());
}

void Listings::wake()
{
    if (follow_)
        following_.wake(follow_->now());
}

void Listings::cameBack()
{
    if (follow_)
        following_.cameBack();
}

void Listings::wakeIn(Clock::duration after)
{
    follow_->wakeIn(after);
}

void Listings::list(Following::Listing listing)
{
    ++followListings_;
    struct Listed {
        std::vector<std::string> names;
        Following::Listed listed;
        FollowedFolder followed;
    };
    // Failed until it says otherwise, as when it throws.
    auto result =
        std::make_shared<Listed>(Listed{{}, {.outcome = ListingOutcome::Failed, .watched = false}, followed_});
    Reads& reads = *follow_->reads;
    reads.start(
        [result, folder = follow_->folder, watch = follow_->watch, order = follow_->order, listing] {
            result->listed = listFollowed(listing, folder, result->followed, watch.get(), *order, result->names);
        },
        [this, result](std::exception_ptr failure, const Reads::Filled& filled) {
            // A listing that failed (an I/O error, out of memory) keeps the
            // list as it is until the next change or return. A folder gone
            // from its path has listed nothing, and its names go.
            std::vector<RowChange> changes;
            if (!failure) {
                followed_ = std::move(result->followed);
                if (result->listed.outcome != ListingOutcome::Failed) {
                    changes = rowChanges(names_, result->names);
                    names_ = std::move(result->names);
                    if (onNames_ && !changes.empty())
                        onNames_(names_);
                }
            } else {
                result->listed = {.outcome = ListingOutcome::Failed, .watched = false};
            }
            // Filling until its rows are in; then it is no longer pending,
            // so that the next listing may start at once.
            const ReadState end =
                failure || result->listed.outcome == ListingOutcome::Failed ? ReadState::Failed : ReadState::Done;
            auto done = [this, filled, end, listed = result->listed] {
                filled(end);
                following_.listed(listed, follow_->now());
            };
            if (changes.empty())
                done();
            else
                window_.changeRows(std::move(changes), std::move(done));
        },
        Reads::Kind::Listing);
}

} // namespace drill
