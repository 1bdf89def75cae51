#include "app/confinement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// On by default; the tests' control build turns it off to show that their
// checks can fail.
#ifndef TUDOD_CONFINE
#define TUDOD_CONFINE 1
#endif
// Test builds pretend an older kernel with this, to run the paths that
// Debian 12's (ABI 2) and Debian 13's (ABI 6) kernels take.
#ifndef TUDOD_CONFINE_ABI_LIMIT
#define TUDOD_CONFINE_ABI_LIMIT INT_MAX
#endif

namespace tudod {
namespace {

// The kernel's Landlock interface, spelled out here: Debian 12's
// linux/landlock.h knows only its first two ABIs. The system call numbers
// come from the C library's headers, which differ between architectures.
constexpr int kRulePathBeneath = 1;
constexpr int kRuleNetPort = 2; // ABI 4
constexpr unsigned kCreateRulesetVersion = 1U << 0;

struct RulesetAttr {
    std::uint64_t handledFs;
    std::uint64_t handledNet; // ABI 4; an older kernel refuses the larger size
};

struct [[gnu::packed]] PathBeneathAttr {
    std::uint64_t allowed;
    std::int32_t parentFd;
};

struct NetPortAttr {
    std::uint64_t allowed;
    std::uint64_t port;
};

// ABI 1: writing, making and removing.
constexpr std::uint64_t kWriteFile = 1ULL << 1;
constexpr std::uint64_t kRemoveDir = 1ULL << 4;
constexpr std::uint64_t kRemoveFile = 1ULL << 5;
constexpr std::uint64_t kMakeChar = 1ULL << 6;
constexpr std::uint64_t kMakeDir = 1ULL << 7;
constexpr std::uint64_t kMakeReg = 1ULL << 8;
constexpr std::uint64_t kMakeSock = 1ULL << 9;
constexpr std::uint64_t kMakeFifo = 1ULL << 10;
constexpr std::uint64_t kMakeBlock = 1ULL << 11;
constexpr std::uint64_t kMakeSym = 1ULL << 12;
// ABI 2: linking and renaming into another folder (ABI 1 refuses those
// always); ABI 3: truncating.
constexpr std::uint64_t kRefer = 1ULL << 13;
constexpr std::uint64_t kTruncate = 1ULL << 14;
// ABI 4.
constexpr std::uint64_t kBindTcp = 1ULL << 0;
constexpr std::uint64_t kConnectTcp = 1ULL << 1;

// The rights taken away, of those that abi knows. Reading, listing and
// running are not handled, so they stay allowed everywhere without a rule.
RulesetAttr takenRights(int abi)
{
    RulesetAttr attr{kWriteFile | kRemoveDir | kRemoveFile | kMakeChar | kMakeDir | kMakeReg | kMakeSock | kMakeFifo
                         | kMakeBlock | kMakeSym,
                     0};
    if (abi >= 2)
        attr.handledFs |= kRefer;
    if (abi >= 3)
        attr.handledFs |= kTruncate;
    if (abi >= 4)
        attr.handledNet = kBindTcp | kConnectTcp;
    return attr;
}

// Gives back the rights taken beneath path, a folder, or on path alone
// where it is a file.
bool allowOn(int ruleset, std::uint64_t rights, const char* path)
{
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    const PathBeneathAttr rule{rights, fd};
    const bool added = ::syscall(SYS_landlock_add_rule, ruleset, kRulePathBeneath, &rule, 0U) == 0;
    ::close(fd);
    return added;
}

// The device files that Qt's libraries may open for writing, though that
// makes or changes no file: /dev/null (the standard streams of a child
// that GLib spawns), a graphics driver's nodes, which Mesa opens
// read-write wherever it draws, and /dev/udmabuf, which Mesa's software
// renderer opens read-write to share its buffers (Debian 13). Each alone,
// as a file: never /dev itself or /dev/shm, where files are made
// (HACKING.md, "The confinement").
void allowWritingDevices(int ruleset)
{
    const auto allowDevice = [ruleset](const std::string& path) {
        struct stat st = {};
        if (::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode))
            allowOn(ruleset, kWriteFile, path.c_str());
    };
    allowDevice("/dev/null");
    allowDevice("/dev/udmabuf");
    if (DIR* dri = ::opendir("/dev/dri")) {
        while (const dirent* entry = ::readdir(dri))
            if (entry->d_name[0] != '.')
                allowDevice(std::string("/dev/dri/") + entry->d_name);
        ::closedir(dri);
    }
}

// dconf's flag file, which every GSettings reader of the session opens
// read-write and maps, to hear of changes; it writes a zero byte past the
// flag to make sure the map is backed. GTK reads the desktop's theme and
// text size so on Wayland, where Qt's GTK theme asks for them: refused,
// dconf would print its complaint dozens of times. The file alone, where
// the session has it (the desktop made it at login); nothing is made.
void allowDconfsFlag(int ruleset)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return;
    const std::string flag = std::string(runtime) + "/dconf/user";
    struct stat st = {};
    if (::lstat(flag.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        allowOn(ruleset, kWriteFile, flag.c_str());
}

int threadCount()
{
    int count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.')
                ++count;
        ::closedir(tasks);
    }
    return count;
}

// text as a decimal number within [0, limit]; -1 where it is not one.
long number(std::string_view text, long limit)
{
    long value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9')
            return -1;
        value = value * 10 + (digit - '0');
        if (value > limit)
            return -1;
    }
    return text.empty() ? -1 : value;
}

Confinement made;

} // namespace

std::vector<std::uint16_t> sessionTcpPorts(const char* display, const char* busAddress)
{
    std::vector<std::uint16_t> ports;
    // [protocol/]host:N[.S], as libxcb reads it; host::N is DECnet.
    if (display != nullptr) {
        std::string_view name(display);
        std::string_view protocol;
        if (const std::size_t slash = name.find('/'); slash != std::string_view::npos && slash > 0) {
            protocol = name.substr(0, slash);
            name.remove_prefix(slash + 1);
        }
        const std::size_t colon = name.rfind(':');
        if (!name.starts_with('/') && colon != std::string_view::npos && colon > 0 && name[colon - 1] != ':') {
            const std::string_view host = name.substr(0, colon);
            std::string_view screen = name.substr(colon + 1);
            screen = screen.substr(0, screen.find('.'));
            const long displayNumber = number(screen, 65535 - 6000);
            if (host != "unix" && protocol != "unix" && displayNumber >= 0)
                ports.push_back(static_cast<std::uint16_t>(6000 + displayNumber));
        }
    }
    // tcp:host=H,port=P;... and nonce-tcp: the same.
    if (busAddress != nullptr) {
        std::string_view addresses(busAddress);
        while (!addresses.empty()) {
            const std::size_t end = std::min(addresses.find(';'), addresses.size());
            std::string_view address = addresses.substr(0, end);
            addresses.remove_prefix(std::min(end + 1, addresses.size()));
            if (!address.starts_with("tcp:") && !address.starts_with("nonce-tcp:"))
                continue;
            address.remove_prefix(address.find(':') + 1);
            while (!address.empty()) {
                const std::size_t next = std::min(address.find(','), address.size());
                const std::string_view pair = address.substr(0, next);
                address.remove_prefix(std::min(next + 1, address.size()));
                if (pair.starts_with("port=")) {
                    if (const long port = number(pair.substr(5), 65535); port > 0)
                        ports.push_back(static_cast<std::uint16_t>(port));
                }
            }
        }
    }
    return ports;
}

const Confinement& processConfinement()
{
    return made;
}

Confinement confineToReading(const char* writableFolder)
{
    Confinement confinement;
    if (!TUDOD_CONFINE)
        return confinement;
    const long known = ::syscall(SYS_landlock_create_ruleset, nullptr, 0UL, kCreateRulesetVersion);
    // No Landlock in this kernel, or switched off at boot: as before.
    if (known <= 0)
        return confinement;
    const int abi = static_cast<int>(std::min<long>(known, TUDOD_CONFINE_ABI_LIMIT));
    const RulesetAttr attr = takenRights(abi);
    const std::size_t size = abi >= 4 ? sizeof attr : sizeof attr.handledFs;
    const long ruleset = ::syscall(SYS_landlock_create_ruleset, &attr, size, 0U);
    if (ruleset < 0)
        return confinement;
    const int fd = static_cast<int>(ruleset);
    allowWritingDevices(fd);
    allowDconfsFlag(fd);
    if (abi >= 4) {
        for (const std::uint16_t port :
             sessionTcpPorts(std::getenv("DISPLAY"), std::getenv("DBUS_SESSION_BUS_ADDRESS"))) {
            const NetPortAttr rule{kConnectTcp, port};
            ::syscall(SYS_landlock_add_rule, fd, kRuleNetPort, &rule, 0U);
        }
    }
    const int threads = threadCount();
    const bool confined = (writableFolder == nullptr || allowOn(fd, attr.handledFs, writableFolder))
        && ::prctl(PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) == 0 && ::syscall(SYS_landlock_restrict_self, fd, 0U) == 0;
    ::close(fd);
    if (!confined)
        return confinement;
    confinement.abi = abi;
    confinement.tcp = abi >= 4;
    confinement.threads = threads;
    made = confinement;
    return confinement;
}

} // namespace tudod
