// The process's own confinement, made before its first thread: from then on
// it may read files and list folders anywhere, and write, make, remove or
// rename nothing, nor bind or connect over TCP but to its display's port.
#pragma once

#include <cstdint>
#include <vector>

namespace tudod {

// What confineToReading() did.
struct Confinement {
    // The Landlock ABI the rights were chosen for; 0 where the kernel has
    // no Landlock and nothing was confined.
    int abi = 0;
    // TCP bind and connect are refused too (ABI 4 and later).
    bool tcp = false;
    // The threads the process had when it restricted itself: one, or some
    // of them stay unconfined.
    int threads = 0;
};

// Confines the process, best effort: the rights the running kernel's
// Landlock knows, none where it has none. Sets no_new_privs, as Landlock
// requires. Landlock confines the calling thread, and the threads it starts
// later inherit it: so it is called before any other thread exists. A build
// with TUDOD_CONFINE off does nothing here. writableFolder is the tests'
// hook: widget tests that make their question files as they go run confined
// but for that folder.
Confinement confineToReading(const char* writableFolder = nullptr);

// What the process's confineToReading() did; all zero before it.
const Confinement& processConfinement();

// The TCP ports the session's display and bus are reached at, which stay
// open to connect to: 6000 + N for an X display host:N, whatever the host
// but "unix" or none (a local socket); the port of each tcp: address of the
// session bus.
std::vector<std::uint16_t> sessionTcpPorts(const char* display, const char* busAddress);

} // namespace tudod
