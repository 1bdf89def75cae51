// The process's own confinement, once its window is up: from then on it may
// read files and list folders anywhere, and write, make, remove or rename
// nothing, nor bind or connect over TCP.
#pragma once

namespace tudod {

// What confineToReading() did.
struct Confinement {
    // The Landlock ABI the rights were chosen for; 0 where the kernel has
    // no Landlock and nothing was confined.
    int abi = 0;
    // TCP bind and connect are refused too (ABI 4 and later).
    bool tcp = false;
    // The threads that could not be confined: they block the signal that
    // asks each thread in turn, where the kernel cannot confine them all at
    // once (before ABI 8).
    int unreached = 0;
};

// Confines every thread of the process, best effort: the rights the running
// kernel's Landlock knows, none where it has none. Sets no_new_privs, as
// Landlock requires. Threads started later inherit it. A build with
// TUDOD_CONFINE off does nothing here. writableFolder is the tests' hook:
// widget tests that make their question files as they go run confined but
// for that folder.
Confinement confineToReading(const char* writableFolder = nullptr);

} // namespace tudod
