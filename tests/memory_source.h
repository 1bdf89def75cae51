// Bytes for the line reader from memory, failing with EIO once failAfter
// bytes are gone (never, by default): a read error at a chosen place.
#pragma once

#include "drill/errors.h"
#include "drill/question_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

class MemorySource : public drill::ByteSource {
public:
    explicit MemorySource(std::string bytes, std::size_t failAfter = std::string::npos)
        : bytes_(std::move(bytes)), failAfter_(failAfter)
    {
    }
    std::size_t read(char* buffer, std::size_t size) override
    {
        if (pos_ >= failAfter_)
            throw drill::InOutError(EIO);
        const std::size_t n = std::min({size, bytes_.size() - pos_, failAfter_ - pos_});
        std::memcpy(buffer, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::string bytes_;
    std::size_t failAfter_;
    std::size_t pos_ = 0;
};
