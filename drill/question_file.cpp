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

QuestionFile::QuestionFile(const std::string& name)
{
    // An empty name would mean standard input to old readers; a windowed
    // program has none worth reading, so refuse it outright.
    if (name.empty())
        throw InOutError::invalidHandle();
    // Non-blocking, so that a FIFO put in place of a listed file cannot hang
    // the open; anything but a regular file is refused before reading.
    fd_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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

std::string LineReader::readLine()
{
    if (!started_)
        start();
    if (kind_ == Kind::Utf16Le || kind_ == Kind::Utf16Be)
        return readUtf16Line();
    std::string line;
    lineEnd_ = LineEnd::None;
    while (fill()) {
        const bool crEnds = kind_ != Kind::Linux;
        const bool lfEnds = kind_ != Kind::Windows;
        const char* begin = buffer_.data() + pos_;
        const char* end = buffer_.data() + len_;
        const char* stop = std::find_if(begin, end, [crEnds, lfEnds](char c) {
            return c == kCtrlZ || (crEnds && c == kCR) || (lfEnds && c == kLF);
        });
        line.append(begin, stop);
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
            if (!line.empty() && line.back() == kCR) {
                line.pop_back();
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
    return line;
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

std::string LineReader::readUtf16Line()
{
    std::string line;
    lineEnd_ = LineEnd::None;
    // A high surrogate waiting for the low one that makes it a pair.
    char32_t high = 0;
    for (;;) {
        const char32_t unit = nextUnit();
        if (high != 0) {
            const char32_t waiting = high;
            high = 0;
            if (isLowSurrogate(unit)) {
                appendUtf8(line, 0x10000 + ((waiting - 0xD800) << 10) + (unit - 0xDC00));
                continue;
            }
            appendUtf8(line, kReplacement);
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
            appendUtf8(line, kReplacement);
        else
            appendUtf8(line, unit);
    }
    return line;
}

std::string readTask(ByteSource& source)
{
    LineReader reader(source);
    return reader.readLine();
}

void readCrib(ByteSource& source, const std::function<void(std::string_view)>& takeLine)
{
    LineReader reader(source);
    reader.readLine();
    while (!reader.atEnd())
        takeLine(reader.readLine());
}

} // namespace drill
