#include "drill/folder_watch.h"

#include "drill/file_list.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>

namespace drill {
namespace {

// Names that come, go or are written; the folder's own going.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

} // namespace

WatchNews newsOf(std::span<const std::byte> events, int watch)
{
    WatchNews news;
    std::size_t at = 0;
    while (at + sizeof(inotify_event) <= events.size()) {
        inotify_event event;
        std::memcpy(&event, events.data() + at, sizeof event);
        const std::size_t length = std::min<std::size_t>(event.len, events.size() - at - sizeof event);
        const auto* name = reinterpret_cast<const char*>(events.data() + at + sizeof event);
        at += sizeof event + length;
        if ((event.mask & IN_Q_OVERFLOW) != 0) {
            news.overflowed = true;
            continue;
        }
        if (event.wd != watch)
            continue;
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
            news.folderGone = true;
            continue;
        }
        // The editors' side files and the folders beside the questions
        // never show, so their comings and goings change nothing.
        const std::string_view named(name, ::strnlen(name, length));
        if ((event.mask & IN_ISDIR) == 0 && isQuestionFileName(named))
            news.changed = true;
    }
    return news;
}

std::unique_ptr<InotifyWatch> InotifyWatch::open()
{
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<InotifyWatch>(new InotifyWatch(fd));
}

InotifyWatch::~InotifyWatch()
{
    ::close(fd_);
}

bool InotifyWatch::watch(int folderFd)
{
    const std::string path = "/proc/self/fd/" + std::to_string(folderFd);
    const int added = ::inotify_add_watch(fd_, path.c_str(), kEvents);
    const int before = watch_.exchange(added);
    // The same folder keeps its watch; another one's goes.
    if (before >= 0 && before != added)
        ::inotify_rm_watch(fd_, before);
    return added >= 0;
}

WatchNews InotifyWatch::take()
{
    WatchNews news;
    // Aligned for the events, and room for many at once.
    alignas(inotify_event) std::byte buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const WatchNews these = newsOf(std::span(buffer, static_cast<std::size_t>(got)), watch_.load());
        news.changed |= these.changed;
        news.overflowed |= these.overflowed;
        news.folderGone |= these.folderGone;
    }
    return news;
}

} // namespace drill
