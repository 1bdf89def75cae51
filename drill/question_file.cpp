#include "drill/question_file.h"

#include "drill/errors.h"
#include "drill/text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drill {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kCR = 13;
constexpr char kLF = 10;

// Past every code point, so that no unit is taken for them.
constexpr char32_t kNoUnit = 0xFFFFFFFF;
constexpr char32_t kOddByte = 0xFFFFFFFE;
constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

QuestionFile::QuestionFile(const std::string& name, int folder)
{
    // An empty name would mean standard input to old readers; a windowed
    // program has none worth reading, so refuse it outright.
    if (name.empty())
        throw InOutError::invalidHandle();
    // Non-blocking, so that a FIFO put in place of a listed file cannot hang
    // the open; anything but a regular file is refused before reading.
    fd_ = ::openat(folder, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        throw InOutError(errno);
    struct stat st = {};
    int refusal = 0;
    if (::fstat(fd_, &st) != 0)
        refusal = errno;
    else if (S_ISDIR(st.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(st.st_mode))
        refusal = ENXIO;
    if (refusal != 0) {
        ::close(fd_);
        throw InOutError(refusal);
    }
}

QuestionFile::~QuestionFile()
{
    ::close(fd_);
}

std::size_t QuestionFile::read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            throw InOutError(errno);
    }
}

LineReader::LineReader(ByteSource& source, std::size_t blockSize)
    : source_(source), buffer_(std::max<std::size_t>(blockSize, 2))
{
}

void LineReader::start()
{
    started_ = true;
    // The mark's two bytes may come in two reads.
    while (len_ < 2 && !exhausted_) {
        const std::size_t n = source_.read(buffer_.data() + len_, buffer_.size() - len_);
        if (n == 0)
            exhausted_ = true;
        len_ += n;
    }
    if (len_ < 2)
        return;
    const auto first = static_cast<unsigned char>(buffer_[0]);
    const auto second = static_cast<unsigned char>(buffer_[1]);
    if (first == 0xFF && second == 0xFE)
        kind_ = Kind::Utf16Le;
    else if (first == 0xFE && second == 0xFF)
        kind_ = Kind::Utf16Be;
}

bool LineReader::fill()
{
    if (pos_ < len_)
        return true;
    if (exhausted_)
        return false;
    offset_ += len_;
    pos_ = 0;
    len_ = source_.read(buffer_.data(), buffer_.size());
    if (len_ == 0)
        exhausted_ = true;
    return len_ > 0;
}

bool LineReader::atEnd()
{
    if (!started_)
        start();
    if (kind_ == Kind::Utf16Le || kind_ == Kind::Utf16Be)
        return atEndOfUtf16();
    return !fill() || buffer_[pos_] == kCtrlZ;
}

std::string LineReader::readLine(std::size_t until)
{
    std::string line;
    readInto(&line, until);
    return line;
}

void LineReader::skipLine(std::size_t until)
{
    readInto(nullptr, until);
}

void LineReader::readInto(std::string* line, std::size_t until)
{
    if (!started_)
        start();
    cut_ = false;
    lineEnd_ = LineEnd::None;
    if (kind_ == Kind::Utf16Le || kind_ == Kind::Utf16Be) {
        readUtf16Into(line, until);
        return;
    }
    // Whether the last byte kept is a CR, which a Linux file's LF in the
    // next block makes part of the line end.
    bool endsInCr = false;
    for (;;) {
        if (consumed() >= until) {
            cut_ = true;
            break;
        }
        if (!fill())
            break;
        const bool crEnds = kind_ != Kind::Linux;
        const bool lfEnds = kind_ != Kind::Windows;
        const char* begin = buffer_.data() + pos_;
        const char* end = begin + std::min(len_ - pos_, until - consumed());
        const char* stop = std::find_if(begin, end, [crEnds, lfEnds](char c) {
            return c == kCtrlZ || (crEnds && c == kCR) || (lfEnds && c == kLF);
        });
        if (line != nullptr)
            line->append(begin, stop);
        if (stop != begin)
            endsInCr = stop[-1] == kCR;
        pos_ += static_cast<std::size_t>(stop - begin);
        if (stop == end)
            continue;
        if (*stop == kCtrlZ) {
            // Everything from the first Ctrl-Z on is gone for good.
            exhausted_ = true;
            pos_ = len_;
            break;
        }
        ++pos_;
        if (*stop == kLF) {
            // Only a Linux file gets here with a CR before the LF, which may
            // have come in an earlier block: it is part of the line end.
            kind_ = Kind::Linux;
            lineEnd_ = LineEnd::Lf;
            if (endsInCr) {
                if (line != nullptr)
                    line->pop_back();
                lineEnd_ = LineEnd::CrLf;
            }
            break;
        }
        kind_ = Kind::Windows;
        lineEnd_ = LineEnd::Cr;
        if (fill() && buffer_[pos_] == kLF) {
            ++pos_;
            lineEnd_ = LineEnd::CrLf;
        }
        break;
    }
}

char32_t LineReader::nextUnit()
{
    if (haveAhead_) {
        haveAhead_ = false;
        return aheadUnit_;
    }
    if (!fill())
        return kNoUnit;
    const auto first = static_cast<unsigned char>(buffer_[pos_++]);
    if (!fill())
        return kOddByte;
    const auto second = static_cast<unsigned char>(buffer_[pos_++]);
    return kind_ == Kind::Utf16Le ? char32_t{first} | char32_t{second} << 8 : char32_t{first} << 8 | second;
}

bool LineReader::atEndOfUtf16()
{
    if (!haveAhead_) {
        aheadUnit_ = nextUnit();
        haveAhead_ = true;
    }
    return aheadUnit_ == kNoUnit || aheadUnit_ == static_cast<char32_t>(kCtrlZ);
}

void LineReader::readUtf16Into(std::string* line, std::size_t until)
{
    // Decoded into a line of its own when nothing is kept, so that the
    // decoding stays one path; it is emptied as it goes.
    std::string skipped;
    std::string& out = line != nullptr ? *line : skipped;
    // A high surrogate waiting for the low one that makes it a pair.
    char32_t high = 0;
    for (;;) {
        if (line == nullptr)
            skipped.clear();
        if (consumed() >= until && !haveAhead_) {
            cut_ = true;
            break;
        }
        const char32_t unit = nextUnit();
        if (high != 0) {
            const char32_t waiting = high;
            high = 0;
            if (isLowSurrogate(unit)) {
                appendUtf8(out, 0x10000 + ((waiting - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            appendUtf8(out, kReplacement);
        }
        if (unit == kNoUnit)
            break;
        if (unit == static_cast<char32_t>(kCtrlZ)) {
            exhausted_ = true;
            pos_ = len_;
            break;
        }
        if (unit == static_cast<char32_t>(kCR)) {
            lineEnd_ = LineEnd::Cr;
            aheadUnit_ = nextUnit();
            haveAhead_ = aheadUnit_ != static_cast<char32_t>(kLF);
            if (!haveAhead_)
                lineEnd_ = LineEnd::CrLf;
            break;
        }
        if (isHighSurrogate(unit))
            high = unit;
        else if (unit == kOddByte || isLowSurrogate(unit))
            appendUtf8(out, kReplacement);
        else
            appendUtf8(out, unit);
    }
}

std::string readTask(ByteSource& source, std::size_t maxBytes)
{
    LineReader reader(source);
    std::string task = reader.readLine(maxBytes);
    if (reader.cut())
        dropIncompleteUtf8Tail(task);
    return task;
}

bool readCrib(ByteSource& source, const std::function<void(std::string_view)>& takeLine, CribLimits limits)
{
    LineReader reader(source);
    reader.skipLine(limits.bytes);
    for (std::size_t lines = 0; !reader.atEnd(); ++lines) {
        if (lines == limits.lines || reader.consumed() >= limits.bytes)
            return false;
        std::string line = reader.readLine(limits.bytes);
        if (reader.cut())
            dropIncompleteUtf8Tail(line);
        takeLine(line);
    }
    return true;
}

} // namespace drill
