// How many descriptors the process has open: a read must leave none behind.
#pragma once

#include <filesystem>

inline int openDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}
