// The C library's readdir(), which the test programs that link
// failing_readdir.cpp get in its place: it fails once with EIO, as a share's
// listing that breaks off, once armed.
#pragma once

#include <atomic>

namespace failing_readdir {

// How many more entries are read before the one failure; -1 for none.
extern std::atomic<int> failsAfter;

} // namespace failing_readdir
