#include "app/confinement.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/prctl.h>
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

// The kernel's Landlock interface, spelled out here: Debian 12's headers
// know only its first two ABIs. The system call numbers are the same on
// every architecture.
constexpr long kCreateRuleset = 444;
constexpr long kAddRule = 445;
constexpr long kRestrictSelf = 446;
constexpr int kRulePathBeneath = 1;
constexpr unsigned kCreateRulesetVersion = 1U << 0;
constexpr unsigned kRestrictSelfTsync = 1U << 3; // ABI 8

struct RulesetAttr {
    std::uint64_t handledFs;
    std::uint64_t handledNet; // ABI 4; an older kernel refuses the larger size
};

struct [[gnu::packed]] PathBeneathAttr {
    std::uint64_t allowed;
    std::int32_t parentFd;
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

long currentThread()
{
    return ::syscall(SYS_gettid);
}

// Where the kernel confines one thread per call, every other thread is asked
// in turn with a signal, whose handler confines the thread it runs on, as
// the C library's setuid() reaches every thread.
std::atomic<int> pendingRuleset{-1};
// The last thread that answered: its id, negated where its confinement failed.
std::atomic<long> answered{0};

bool confineSelf(int ruleset)
{
    return ::syscall(SYS_prctl, PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) == 0 && ::syscall(kRestrictSelf, ruleset, 0U) == 0;
}

void confineOnSignal(int)
{
    const int saved = errno;
    const bool confined = confineSelf(pendingRuleset.load());
    const long self = currentThread();
    answered.store(confined ? self : -self);
    errno = saved;
}

// A real-time signal that nothing else uses, with the handler installed;
// 0 where there is none.
int takeSignal()
{
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        struct sigaction old = {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = confineOnSignal;
        // Interrupted reads and waits go on; the C library's own signals
        // for setuid() interrupt them the same way.
        action.sa_flags = SA_RESTART;
        ::sigfillset(&action.sa_mask);
        if (::sigaction(signal, &action, nullptr) == 0)
            return signal;
    }
    return 0;
}

std::set<long> threadIds()
{
    std::set<long> ids;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks))
            if (entry->d_name[0] != '.')
                ids.insert(std::strtol(entry->d_name, nullptr, 10));
        ::closedir(tasks);
    }
    return ids;
}

// Whether the thread blocks signal, from its SigBlk mask in /proc.
bool blocks(long thread, int signal)
{
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/status";
    std::FILE* status = std::fopen(path.c_str(), "re");
    if (status == nullptr)
        return false;
    unsigned long long mask = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr)
        if (std::sscanf(line, "SigBlk: %llx", &mask) == 1)
            break;
    std::fclose(status);
    return (mask >> (signal - 1)) & 1U;
}

bool stillRunning(long thread)
{
    return ::access(("/proc/self/task/" + std::to_string(thread)).c_str(), F_OK) == 0;
}

// Asks each other thread to confine itself, until a look at the process
// finds none left: a thread not yet confined may start others meanwhile.
// Gives the number of threads that block the signal or never answered.
int confineEachThread(int ruleset)
{
    const int signal = takeSignal();
    pendingRuleset.store(ruleset);
    std::set<long> done{currentThread()};
    std::set<long> unreached;
    for (bool found = true; found;) {
        found = false;
        for (const long thread : threadIds()) {
            if (done.count(thread) != 0 || unreached.count(thread) != 0)
                continue;
            found = true;
            if (signal == 0 || blocks(thread, signal)
                || ::syscall(SYS_tgkill, static_cast<long>(::getpid()), thread, signal) != 0) {
                if (stillRunning(thread))
                    unreached.insert(thread);
                else
                    done.insert(thread);
                continue;
            }
            // The kernel runs the handler before the thread runs anything
            // else, so the wait only confirms it; a thread that answers
            // later is confined then, with the ruleset kept open for it.
            // (ThreadSanitizer's run time defers signals, and so delays it.)
            const timespec pause{0, 100'000};
            int waits = 0;
            while (std::abs(answered.load()) != thread && stillRunning(thread) && ++waits < 500)
                ::nanosleep(&pause, nullptr);
            if (answered.load() == thread || !stillRunning(thread))
                done.insert(thread);
            else
                unreached.insert(thread);
        }
    }
    return static_cast<int>(unreached.size());
}

// Gives back every right taken beneath folder.
bool allowBeneath(int ruleset, std::uint64_t rights, const char* folder)
{
    const int fd = ::open(folder, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return false;
    const PathBeneathAttr rule{rights, fd};
    const bool added = ::syscall(kAddRule, ruleset, kRulePathBeneath, &rule, 0U) == 0;
    ::close(fd);
    return added;
}

} // namespace

Confinement confineToReading(const char* writableFolder)
{
    Confinement confinement;
    if (!TUDOD_CONFINE)
        return confinement;
    const long known = ::syscall(kCreateRuleset, nullptr, 0UL, kCreateRulesetVersion);
    // No Landlock in this kernel, or switched off at boot: as before.
    if (known <= 0)
        return confinement;
    const int abi = static_cast<int>(std::min<long>(known, TUDOD_CONFINE_ABI_LIMIT));
    const RulesetAttr attr = takenRights(abi);
    const std::size_t size = abi >= 4 ? sizeof attr : sizeof attr.handledFs;
    const long ruleset = ::syscall(kCreateRuleset, &attr, size, 0U);
    if (ruleset < 0)
        return confinement;
    const int fd = static_cast<int>(ruleset);
    if ((writableFolder != nullptr && !allowBeneath(fd, attr.handledFs, writableFolder))
        || ::syscall(SYS_prctl, PR_SET_NO_NEW_PRIVS, 1L, 0L, 0L, 0L) != 0) {
        ::close(fd);
        return confinement;
    }
    // ABI 8 confines every thread at once, in one domain, and sets their
    // no_new_privs too.
    if (abi >= 8 && ::syscall(kRestrictSelf, fd, kRestrictSelfTsync) == 0) {
        ::close(fd);
    } else {
        if (!confineSelf(fd)) {
            ::close(fd);
            return confinement;
        }
        confinement.unreached = confineEachThread(fd);
        // A thread that was sent the signal and has not yet answered still
        // needs the ruleset; one that answered after all is then confined too.
        if (confinement.unreached == 0)
            ::close(fd);
    }
    confinement.abi = abi;
    confinement.tcp = abi >= 4;
    return confinement;
}

} // namespace tudod
