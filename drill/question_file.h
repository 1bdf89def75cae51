// Reading question files: the first line is the task, every later line the
// crib, and the first Ctrl-Z ends the file. Lines of an 8-bit file are
// returned as the file's bytes. The first line end decides how they end: a
// lone LF before any CR makes a Linux file, whose lines end at LF or CR LF (a
// lone CR stays in the line); otherwise, as in files from Windows tools, a
// line ends at CR LF or a lone CR (a lone LF stays in the line).
//
// A file that opens with a UTF-16 byte-order mark (FF FE or FE FF, as Notepad
// saves "Unicode") is UTF-16 in that order. Its lines end as a Windows
// file's, counted in UTF-16 units, and are returned as UTF-8, the mark too,
// so that the task drops it as it drops a UTF-8 one. An unpaired surrogate,
// or an odd byte at the end, becomes U+FFFD.
#pragma once

#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace drill {

// Where the line reader gets its bytes; a test can put a failing one behind it.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Fills up to size bytes and returns how many; 0 at the end.
    // Throws InOutError when the read fails.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// A question file opened by its bare name, read-only, relative to the
// folder's descriptor (by default the current directory); closed when the
// object goes.
class QuestionFile final : public ByteSource {
public:
    explicit QuestionFile(const std::string& name, int folder = AT_FDCWD);
    ~QuestionFile() override;
    QuestionFile(const QuestionFile&) = delete;
    QuestionFile& operator=(const QuestionFile&) = delete;

    std::size_t read(char* buffer, std::size_t size) override;

private:
    int fd_;
};

// How a line ended: at CR, at CR LF, at LF, or at none of them (the end of
// the file or a Ctrl-Z). A test hook: the program never asks, the fuzzer
// puts the lines back together with it to check that no byte is lost.
enum class LineEnd { None, Cr, CrLf, Lf };

class LineReader {
public:
    // blockSize is a test hook: the fuzzer makes it small, so that line ends
    // fall on the blocks' boundaries. A block holds two bytes at least, for
    // the byte-order mark.
    explicit LineReader(ByteSource& source, std::size_t blockSize = 64 * 1024);

    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    // No byte left, or the next character is Ctrl-Z.
    bool atEnd();
    // The next line without its line end; an empty line at the end. No
    // byte of the file at or past offset until is read: a line that goes on
    // past it is cut there, and cut() tells so.
    std::string readLine(std::size_t until = kNoLimit);
    // The same, keeping nothing of the line.
    void skipLine(std::size_t until = kNoLimit);
    bool cut() const noexcept { return cut_; }
    // How many bytes of the file the lines read so far took.
    std::size_t consumed() const noexcept { return offset_ + pos_; }
    // The line end of the line readLine() gave last; for tests only.
    LineEnd lineEnd() const noexcept { return lineEnd_; }

private:
    enum class Kind { Undecided, Windows, Linux, Utf16Le, Utf16Be };

    void readInto(std::string* line, std::size_t until);
    void readUtf16Into(std::string* line, std::size_t until);
    bool fill();
    void start();
    // The next UTF-16 unit; kOddByte for a lone last byte, kNoUnit at the end.
    char32_t nextUnit();
    bool atEndOfUtf16();

    ByteSource& source_;
    Kind kind_ = Kind::Undecided;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    // The bytes of the file before buffer_'s.
    std::size_t offset_ = 0;
    bool exhausted_ = false;
    bool cut_ = false;
    bool started_ = false;
    // A UTF-16 unit read ahead to see whether it is LF or Ctrl-Z.
    char32_t aheadUnit_ = 0;
    bool haveAhead_ = false;
    LineEnd lineEnd_ = LineEnd::None;
};

// The task: the first line, as its bytes, of at most maxBytes bytes of the
// file; a longer line is cut there, never within a UTF-8 sequence, and the
// rest of the file is not read.
std::string readTask(ByteSource& source, std::size_t maxBytes = LineReader::kNoLimit);

// How much of a file a crib shows at most: a crib is read into memory
// whole before it is shown, so an endless file must stop somewhere.
struct CribLimits {
    // Of the file, from its start.
    std::size_t bytes = LineReader::kNoLimit;
    std::size_t lines = LineReader::kNoLimit;
};

// The crib: each line after the first, handed over as soon as it is read,
// up to the limits; a line that the byte limit cuts is handed over as far
// as it goes. False when the file goes on past them.
bool readCrib(ByteSource& source, const std::function<void(std::string_view)>& takeLine, CribLimits limits = {});

} // namespace drill
