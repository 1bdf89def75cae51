#include "drill/followed_folder.h"

#include "drill/errors.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace drill {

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

// Where the folder is against its path.
enum class Place {
    // The path leads to it; as it does when its path is unknown (out of
    // this process's sight).
    Here,
    // The path leads to another folder, or to nothing.
    Elsewhere,
    // The path could not be looked up (a share that fails, or times out).
    Unknown,
};

Place placeOf(const FollowedFolder::Id& folder, const std::string& path)
{
    if (path.empty())
        return Place::Here;
    struct stat there{};
    if (::stat(path.c_str(), &there) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Place::Elsewhere : Place::Unknown;
    return FollowedFolder::Id(there.st_dev, there.st_ino) == folder ? Place::Here : Place::Elsewhere;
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
        const int failure = errno;
        ::close(fd);
        errno = failure;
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
    constexpr Following::Listed kFailed{.outcome = ListingOutcome::Failed, .watched = false};
    // The folder held, by a descriptor that may ask its file system nothing
    // (O_PATH); none where none is held.
    const Descriptor held(folder.descriptor());
    const std::optional<FollowedFolder::Id> heldId = held ? idOf(held.get()) : std::nullopt;
    if (held && !heldId)
        return kFailed;
    // Another folder held (the menu's chooser, or the first listing): its
    // path is the one followed from now on.
    if (heldId && heldId != followed.pathOf) {
        followed.path = pathOf(held.get());
        followed.pathOf = heldId;
    }
    // The path is followed: the folder held, removed or moved away, or its
    // parent moved, gives way to the one at the path, if any.
    const Place place = heldId ? placeOf(*heldId, followed.path) : Place::Elsewhere;
    if (place == Place::Unknown)
        return kFailed;
    int fd = -1;
    if (place == Place::Here) {
        fd = ::openat(held.get(), ".", kListFlags);
        if (fd < 0)
            return kFailed;
    } else {
        fd = holdTheOneAt(followed.path, folder);
        // With none held (none to be had: out of descriptors, say), only
        // nothing at the path makes it gone.
        if (fd < 0)
            return heldId || errno == ENOENT || errno == ENOTDIR || followed.path.empty() ? kGone : kFailed;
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
    const std::optional<FollowedFolder::Id> listedId = idOf(fd);
    const Place after = listedId ? placeOf(*listedId, followed.path) : Place::Unknown;
    ::close(fd);
    if (after == Place::Elsewhere)
        return kGone;
    if (after == Place::Unknown || files.failure != 0)
        return {.outcome = ListingOutcome::Failed, .watched = watched};
    names = std::move(files.names);
    return {.outcome = ListingOutcome::Listed, .watched = watched};
}

} // namespace drill
