#include "drill/following.h"

#include "drill/errors.h"

#include <algorithm>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    if (news.folderGone) {
        reopen_ = true;
        watched_ = false;
        // The pending listing still holds the old folder and its watch.
        goneWhilePending_ = pending_;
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
    pending_ = true;
    host_.list({.reopen = reopen_, .watch = !watched_});
}

void Following::listed(const Listed& listed, Clock::time_point now)
{
    pending_ = false;
    if (std::exchange(goneWhilePending_, false)) {
        watched_ = false;
        reopen_ = true;
    } else {
        watched_ = listed.found && listed.watched;
        reopen_ = !listed.found;
    }
    // Gone from its path and not back yet: looked for again in a while.
    if (!listed.found) {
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

namespace {

// The path the kernel knows an open folder by; empty for one removed
// meanwhile, or one out of this process's sight.
std::string pathOf(int fd)
{
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer || buffer[0] != '/')
        return {};
    const std::string path(buffer, static_cast<std::size_t>(length));
    return path.ends_with(" (deleted)") ? std::string() : path;
}

} // namespace

HeldFolder HeldFolder::working()
{
    return {.descriptor = [] { return ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC); },
            .hold =
                [](int folder) {
                    const bool held = ::fchdir(folder) == 0;
                    ::close(folder);
                    return held;
                }};
}

HeldFolder HeldFolder::of(std::shared_ptr<QuestionFolder> folder)
{
    return {.descriptor =
                [folder] {
                    try {
                        const Descriptor held = folder->duplicate();
                        return ::fcntl(held.get(), F_DUPFD_CLOEXEC, 0);
                    } catch (const Error&) {
                        return -1;
                    }
                },
            .hold =
                [folder](int fd) {
                    folder->hold(Descriptor(fd));
                    return true;
                }};
}

Following::Listed listFollowed(const Following::Listing& listing, const HeldFolder& folder, FollowedFolder& followed,
                               FolderWatch* watch, const FileNameOrder& order, std::vector<std::string>& names)
{
    names.clear();
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    int fd = -1;
    if (listing.reopen) {
        fd = followed.path.empty() ? -1 : ::open(followed.path.c_str(), kFlags);
        const int own = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0 || !folder.hold(own)) {
            if (fd >= 0)
                ::close(fd);
            return {.found = false, .watched = false};
        }
    } else if (const int held = folder.descriptor(); held >= 0) {
        fd = ::openat(held, ".", kFlags);
        ::close(held);
    }
    if (fd < 0)
        return {.found = false, .watched = false};
    if (followed.path.empty())
        followed.path = pathOf(fd);
    struct stat status{};
    const bool known = ::fstat(fd, &status) == 0;
    const auto listed = std::make_pair(status.st_dev, status.st_ino);
    // Another folder held since the watch was set: the watch goes with it.
    const bool elsewhere = !known || followed.watched != listed;
    bool watched = !listing.watch && !elsewhere;
    if ((listing.watch || elsewhere) && watch != nullptr) {
        watched = watch->watch(fd);
        followed.watched = watched && known ? std::optional(listed) : std::nullopt;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return {.found = false, .watched = watched};
    }
    names = listQuestionFiles(Folder(dir), order);
    // With no watch at all, only what was asked for is told.
    return {.found = true, .watched = watch == nullptr ? !listing.watch : watched};
}

} // namespace drill
