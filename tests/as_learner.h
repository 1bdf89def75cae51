// Gives up root's power over files for the rest of the process, so that the
// mode bits count as they do for a learner. Only for a child process, before
// it starts a thread: nothing is given back.
//
// Dropping the capabilities from the effective set alone (without_dac_override.h)
// is not enough here: access() and faccessat() check a root real user with
// the permitted set, so a program that asked them would still be let in.
// So the child becomes nobody, which clears every set; where that user
// cannot be had (a user namespace that maps root alone), the two
// capabilities leave the permitted set as well as the effective one.
#pragma once

#include <grp.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

constexpr uid_t kNobody = 65534;

// Whether the privilege is gone, or there was none to give up.
inline bool becomeLearner()
{
    if (::getuid() == 0 || ::geteuid() == 0) {
        if (::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0
            && ::setresuid(kNobody, kNobody, kNobody) == 0)
            return true;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[2]{};
    if (::syscall(SYS_capget, &header, sets) != 0)
        return false;
    constexpr std::uint32_t kFileAccess = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    sets[0].effective &= ~kFileAccess;
    sets[0].permitted &= ~kFileAccess;
    sets[0].inheritable &= ~kFileAccess;
    return ::syscall(SYS_capset, &header, sets) == 0;
}
