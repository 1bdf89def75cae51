// Root's power over files given up, so that the mode bits count as they do
// for a learner: for the rest of a child process (becomeLearner), or for the
// calling thread while a guard lives (WithoutDacOverride).
#pragma once

#include <grp.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

constexpr uid_t kNobody = 65534;

// The calling thread's capability sets; threads started later inherit them.
struct CapabilitySets {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};

    bool get() { return ::syscall(SYS_capget, &header, data) == 0; }
    bool set() { return ::syscall(SYS_capset, &header, data) == 0; }

    // Sets them without the two capabilities that let root past the mode
    // bits: from the effective set, which can take them back, and for good
    // from the permitted and inheritable sets too.
    bool setWithoutFileAccess(bool forGood)
    {
        constexpr std::uint32_t kFileAccess = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective &= ~kFileAccess;
        if (forGood) {
            data[0].permitted &= ~kFileAccess;
            data[0].inheritable &= ~kFileAccess;
        }
        return set();
    }
};

// For a child process, before it starts a thread: nothing is given back.
// The effective set alone is not enough here: access() and faccessat()
// check a root real user with the permitted set, so a program that asked
// them would still be let in. So the child becomes nobody, which clears
// every set; where that user cannot be had (a user namespace that maps root
// alone), the capabilities leave every set. Gives back whether the
// privilege is gone, or there was none to give up.
inline bool becomeLearner()
{
    if (::getuid() == 0 || ::geteuid() == 0) {
        if (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0
            && ::setresuid(kNobody, kNobody, kNobody) == 0)
            return true;
    }
    CapabilitySets sets;
    return sets.get() && sets.setWithoutFileAccess(true);
}

// For the calling thread, given back when the guard goes. Enough for open()
// and chdir(), not for access() (see becomeLearner).
class WithoutDacOverride {
public:
    WithoutDacOverride()
    {
        if (!saved_.get())
            return;
        CapabilitySets lowered = saved_;
        active_ = lowered.setWithoutFileAccess(false);
    }
    ~WithoutDacOverride()
    {
        if (active_)
            saved_.set();
    }
    WithoutDacOverride(const WithoutDacOverride&) = delete;
    WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;

    // Whether the capabilities were dropped.
    bool active() const { return active_; }

private:
    CapabilitySets saved_;
    bool active_ = false;
};
