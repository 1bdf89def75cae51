#include "tests/failing_readdir.h"

#include <cerrno>
#include <dirent.h>
#include <dlfcn.h>

std::atomic<int> failing_readdir::failsAfter{-1};

// Defined in the test program, it stands for the C library's for the
// drill's calls; the C library's own is the next one.
extern "C" dirent* readdir(DIR* dir)
{
    using Readdir = dirent* (*)(DIR*);
    static const auto real = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
    int left = failing_readdir::failsAfter.load();
    while (left >= 0 && !failing_readdir::failsAfter.compare_exchange_weak(left, left - 1)) {}
    if (left == 0) {
        errno = EIO;
        return nullptr;
    }
    return real(dir);
}
