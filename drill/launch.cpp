#include "drill/launch.h"

#include <utility>

namespace drill {

// Where a landing thread tells of its read; closed when the launcher goes,
// so that a thread that lands later finds nobody to tell.
struct Launcher::Channel {
    std::mutex mutex;
    bool open = true;
    Wake wake;
    // The reads landed and not yet taken by the loop. Handed over here,
    // under this lock, rather than in a functor posted to the loop: the
    // functor would be made on the landing thread and read on the loop's,
    // ordered only by the loop's event queue, which ThreadSanitizer does
    // not see.
    std::vector<std::pair<Id, std::shared_ptr<Landing>>> landed;
};

Launcher::Launcher(Wake wake) : channel_(std::make_shared<Channel>())
{
    channel_->wake = std::move(wake);
}

Launcher::~Launcher()
{
    const std::lock_guard lock(channel_->mutex);
    channel_->open = false;
    channel_->wake = nullptr;
    channel_->landed.clear();
}

void Launcher::begin(Id id, Read read)
{
    Launcher::awaitLanding(id, launch(std::move(read)));
}

void Launcher::awaitLanding(Id id, std::shared_ptr<Landing> landing)
{
    // The one wait on the loop's thread: a read that lands within a moment
    // finishes inside start(), as if it had run on the loop. On a local disk
    // nothing a learner sees changes, not even the order of events: what is
    // typed after a click lands after its task.
    // A read landed already (no thread to be had) finishes here whatever the
    // grace.
    if (landing->waitUntil(Landing::Clock::now() + grace_)) {
        finished(id, landing->failure());
        return;
    }
    goneOn(id);
    landing->whenLanded([channel = channel_, id, landing] {
        const std::lock_guard lock(channel->mutex);
        if (!channel->open)
            return;
        channel->landed.emplace_back(id, landing);
        channel->wake();
    });
}

void Launcher::takeLanded()
{
    std::vector<std::pair<Id, std::shared_ptr<Landing>>> landed;
    {
        const std::lock_guard lock(channel_->mutex);
        landed.swap(channel_->landed);
    }
    for (const auto& [id, landing] : landed)
        finishLate(id, landing->failure());
}

} // namespace drill
