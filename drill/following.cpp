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

namespace {

constexpr int kListFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::optional<FollowedFolder::Id> idOf(int fd)
{
    struct stat status{};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    return FollowedFolder::Id(status.st_dev, status.st_ino);
}

// Whether path leads to the folder open as fd; one whose path is unknown
// (out of this process's sight) is where it is.
bool atItsPath(int fd, const std::string& path)
{
    if (path.empty())
        return true;
    struct stat held{};
    struct stat there{};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev
        && held.st_ino == there.st_ino;
}

// The folder at path, held from now on; -1 where there is none to hold.
int holdTheOneAt(const std::string& path, const HeldFolder& folder)
{
    if (path.empty())
        return -1;
    const int fd = ::open(path.c_str(), kListFlags);
    if (fd < 0)
        return -1;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0 || !folder.hold(own)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

Following::Listed listFollowed(const Following::Listing& listing, const HeldFolder& folder, FollowedFolder& followed,
                               FolderWatch* watch, const FileNameOrder& order, std::vector<std::string>& names)
{
    names.clear();
    constexpr Following::Listed kGone{.outcome = ListingOutcome::Gone, .watched = false};
    int fd = -1;
    if (const int held = folder.descriptor(); held >= 0) {
        fd = ::openat(held, ".", kListFlags);
        ::close(held);
    }
    // Another folder held (the menu's chooser, or the first listing): its
    // path is the one followed from now on.
    if (fd >= 0) {
        if (const std::optional<FollowedFolder::Id> held = idOf(fd); !held || held != followed.pathOf) {
            followed.path = pathOf(fd);
            followed.pathOf = held;
        }
    }
    // The path is followed: the folder held, removed or moved away, or its
    // parent moved, gives way to the one at the path, if any.
    if (fd < 0 || !atItsPath(fd, followed.path)) {
        if (fd >= 0)
            ::close(fd);
        fd = holdTheOneAt(followed.path, folder);
        if (fd < 0)
            return kGone;
        followed.pathOf = idOf(fd);
    }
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
    // With no watch at all, only what was asked for is told.
    if (watch == nullptr)
        watched = !listing.watch;
    // Its own descriptor for the read, so that the path can be checked
    // against the folder after it.
    const int read = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = read < 0 ? nullptr : ::fdopendir(read);
    if (dir == nullptr) {
        if (read >= 0)
            ::close(read);
        ::close(fd);
        return {.outcome = ListingOutcome::Failed, .watched = watched};
    }
    QuestionFiles files = readQuestionFiles(Folder(dir), order);
    // A folder removed meanwhile reads as empty, as glibc takes its error
    // for the end: gone, and looked for again.
    const bool there = atItsPath(fd, followed.path);
    ::close(fd);
    if (!there)
        return kGone;
    if (files.failure != 0)
        return {.outcome = ListingOutcome::Failed, .watched = watched};
    names = std::move(files.names);
    return {.outcome = ListingOutcome::Listed, .watched = watched};
}

} // namespace drill
