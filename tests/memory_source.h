// Bytes for the line reader from memory: in reads of at most maxRead bytes,
// so that every line end can be put on a read's boundary, and failing with
// EIO once failAfter bytes are gone, a read error at a chosen place. Neither
// limit holds by default.
#pragma once

#include "drill/errors.h"
#include "drill/question_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

struct ReadLimits {
    std::size_t maxRead = std::string::npos;
    std::size_t failAfter = std::string::npos;
};

class MemorySource : public drill::ByteSource {
public:
    explicit MemorySource(std::string bytes, ReadLimits limits = {}) : bytes_(std::move(bytes)), limits_(limits) {}
    std::size_t read(char* buffer, std::size_t size) override
    {
        if (pos_ >= limits_.failAfter)
            throw drill::InOutError(EIO);
        const std::size_t n = std::min({size, limits_.maxRead, bytes_.size() - pos_, limits_.failAfter - pos_});
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::string bytes_;
    ReadLimits limits_;
    std::size_t pos_ = 0;
};
