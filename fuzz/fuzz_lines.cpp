// Fuzzes the question-file line reader and the text decoding.
//
// For any bytes: nothing crashes or trips a sanitizer; the task and crib
// lines put back together with their line ends give the bytes up to the
// first Ctrl-Z, whatever block sizes the reads come in; lines end as the
// file's first line end says (LF and CR LF in a Linux file, CR and CR LF
// otherwise); and every line decodes to valid UTF-8 that maps back to the
// line's bytes. A file that opens with a UTF-16 mark gives instead, put back
// together, its text up to the first Ctrl-Z as UTF-8, as worked out here
// on its own, with lines that end as a Windows file's. Each line goes into
// the crib pane's lines whole, in lines of bounded length.
#include "drill/errors.h"
#include "drill/question_file.h"
#include "drill/text.h"
#include "tests/memory_source.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

std::string_view endBytes(drill::LineEnd end)
{
    switch (end) {
    case drill::LineEnd::Cr:
        return "\r";
    case drill::LineEnd::CrLf:
        return "\r\n";
    case drill::LineEnd::Lf:
        return "\n";
    case drill::LineEnd::None:
        break;
    }
    return "";
}

struct Lines {
    std::string task;
    std::vector<std::string> crib;
    // The task's line end first, then each crib line's.
    std::vector<drill::LineEnd> ends;
    std::string joined;
};

// Reads as a reveal does: the task line, then lines while not at the end.
Lines readLines(std::string_view bytes, std::size_t blockSize, std::size_t maxRead)
{
    MemorySource source(std::string(bytes), {.maxRead = maxRead});
    drill::LineReader reader(source, blockSize);
    Lines lines;
    lines.task = reader.readLine();
    lines.joined = lines.task;
    lines.joined += endBytes(reader.lineEnd());
    lines.ends.push_back(reader.lineEnd());
    bool ended = reader.lineEnd() == drill::LineEnd::None;
    while (!reader.atEnd()) {
        check(!ended, "a line without a line end is followed by another");
        lines.crib.push_back(reader.readLine());
        lines.joined += lines.crib.back();
        lines.joined += endBytes(reader.lineEnd());
        lines.ends.push_back(reader.lineEnd());
        ended = reader.lineEnd() == drill::LineEnd::None;
    }
    check(reader.readLine().empty(), "reading at the end gives an empty line");
    return lines;
}

// Well-formed UTF-8 after the Unicode standard's table of byte sequences.
bool wellFormedUtf8(std::string_view s)
{
    std::size_t i = 0;
    const auto at = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
    while (i < s.size()) {
        const unsigned char b = at(i);
        const std::size_t left = s.size() - i;
        if (b <= 0x7F) {
            i += 1;
        } else if (in(b, 0xC2, 0xDF) && left >= 2 && in(at(i + 1), 0x80, 0xBF)) {
            i += 2;
        } else if (left >= 3 && in(at(i + 2), 0x80, 0xBF)
                   && ((b == 0xE0 && in(at(i + 1), 0xA0, 0xBF)) || (in(b, 0xE1, 0xEC) && in(at(i + 1), 0x80, 0xBF))
                       || (b == 0xED && in(at(i + 1), 0x80, 0x9F))
                       || (in(b, 0xEE, 0xEF) && in(at(i + 1), 0x80, 0xBF)))) {
            i += 3;
        } else if (left >= 4 && in(at(i + 2), 0x80, 0xBF) && in(at(i + 3), 0x80, 0xBF)
                   && ((b == 0xF0 && in(at(i + 1), 0x90, 0xBF)) || (in(b, 0xF1, 0xF3) && in(at(i + 1), 0x80, 0xBF))
                       || (b == 0xF4 && in(at(i + 1), 0x80, 0x8F)))) {
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

// The decoded form of each single byte, to map decoded text back to bytes.
const std::vector<std::string>& singleBytes()
{
    static const std::vector<std::string> table = [] {
        std::vector<std::string> t(256);
        for (int b = 0; b < 256; ++b)
            t[static_cast<std::size_t>(b)] = drill::decodeLine(std::string(1, static_cast<char>(b)));
        return t;
    }();
    return table;
}

void putUtf8(std::string& out, char32_t cp)
{
    const auto put = [&out](unsigned value) { out += static_cast<char>(value); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

// A UTF-16 file's text, the mark included, up to the first Ctrl-Z, as UTF-8;
// an unpaired surrogate and an odd last byte as U+FFFD.
std::string utf16Text(std::string_view bytes, bool littleEndian)
{
    std::vector<char32_t> units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(littleEndian ? (b << 8 | a) : (a << 8 | b));
    }
    const bool odd = bytes.size() % 2 != 0;
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u == 0x1A)
            return text;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            putUtf8(text, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            putUtf8(text, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
        }
    }
    if (odd)
        putUtf8(text, 0xFFFD);
    return text;
}

void checkDecoding(std::string_view bytes)
{
    const std::string decoded = drill::decodeLine(bytes);
    check(drill::isValidUtf8(decoded), "decoded text is valid UTF-8");
    const bool valid = drill::isValidUtf8(bytes);
    check(valid == wellFormedUtf8(bytes), "UTF-8 check agrees with the standard's table");
    std::string appended = "prefix";
    drill::appendDecodedLine(appended, bytes);
    check(appended == "prefix" + decoded, "appending gives the decoded text");
    if (valid) {
        check(decoded == bytes, "valid UTF-8 is kept as it is");
        return;
    }
    // Windows-1250: byte by byte, each byte one character.
    const std::string_view replacement = "\xEF\xBF\xBD";
    std::size_t pos = 0;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const std::string& one = singleBytes()[b];
        check(decoded.compare(pos, one.size(), one) == 0, "each byte decodes on its own");
        if (b < 0x80)
            check(one == std::string(1, c), "ASCII stays");
        else if (one == replacement)
            check(b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98,
                  "only the undefined bytes become U+FFFD");
        pos += one.size();
    }
    check(pos == decoded.size(), "nothing more is decoded");
}

// A crib line as the pane's lines, with bounds small enough for a fuzzer's
// inputs: each is valid UTF-8 of at most the bound in UTF-16 units, none
// but the last of fewer than half of it, and together they give the
// decoded line back, with its inner line breaks as blanks.
void checkCribLine(std::string_view bytes)
{
    std::string decoded = drill::decodeLine(bytes);
    for (char& c : decoded)
        if (c == '\r' || c == '\n')
            c = ' ';
    for (const std::size_t longest : {std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{64}}) {
        std::string crib = "before\n";
        drill::appendCribLine(crib, bytes, longest);
        check(crib.starts_with("before\n") && crib.ends_with('\n'), "a crib line is appended, ended by LF");
        const std::string_view lines = std::string_view(crib).substr(7);
        std::string joined;
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = lines.find('\n', at);
            const std::string_view piece = lines.substr(at, end - at);
            check(wellFormedUtf8(piece), "a pane line is cut between characters");
            std::size_t units = 0;
            for (const char c : piece) {
                const auto b = static_cast<unsigned char>(c);
                units += (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
            }
            check(units <= longest, "a pane line holds no more than the most");
            check(end + 1 == lines.size() || units >= longest / 2, "only the last pane line is short");
            joined += piece;
            at = end + 1;
        }
        check(joined == decoded, "the pane lines give the line back");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool utf16le = input.substr(0, 2) == "\xff\xfe";
    const bool utf16 = utf16le || input.substr(0, 2) == "\xfe\xff";
    const std::string text = utf16 ? utf16Text(input, utf16le) : std::string(input.substr(0, input.find('\x1a')));

    const Lines whole = readLines(input, 64 * 1024, std::string::npos);
    check(whole.joined == text, "lines and line ends give the text up to the first Ctrl-Z");
    // Found here without the reader: a lone LF first makes a Linux file.
    const std::size_t firstEnd = text.find_first_of("\r\n");
    const bool linuxFile = !utf16 && firstEnd != std::string_view::npos && text[firstEnd] == '\n';
    const auto checkLine = [linuxFile, utf16](const std::string& line, drill::LineEnd end) {
        check(line.find('\x1a') == std::string::npos, "no Ctrl-Z inside a line");
        if (utf16)
            check(drill::isValidUtf8(line), "a UTF-16 file's lines are UTF-8");
        if (linuxFile) {
            check(line.find('\n') == std::string::npos, "no LF inside a line of a Linux file");
            check(end != drill::LineEnd::Cr, "a lone CR ends no line of a Linux file");
            check(end != drill::LineEnd::Lf || line.empty() || line.back() != '\r',
                  "a CR before the LF is part of the line end");
        } else {
            check(line.find('\r') == std::string::npos, "no CR inside a line of a Windows file");
            check(end != drill::LineEnd::Lf, "a lone LF ends no line of a Windows file");
        }
        checkDecoding(line);
        checkCribLine(line);
    };
    checkLine(whole.task, whole.ends[0]);
    for (std::size_t i = 0; i < whole.crib.size(); ++i)
        checkLine(whole.crib[i], whole.ends[i + 1]);

    // Block and read sizes must not matter: every CR, LF and Ctrl-Z lands
    // on a boundary somewhere.
    for (const auto& [blockSize, maxRead] :
         {std::pair<std::size_t, std::size_t>{1, std::string::npos}, {2, 1}, {2, 3}, {3, 5}, {128, 7}}) {
        const Lines other = readLines(input, blockSize, maxRead);
        check(other.task == whole.task && other.crib == whole.crib, "block sizes do not change the lines");
    }

    // The file-level readers give the same lines.
    MemorySource taskSource{std::string(input)};
    check(drill::readTask(taskSource) == whole.task, "readTask gives the first line");
    MemorySource cribSource{std::string(input)};
    std::vector<std::string> crib;
    drill::readCrib(cribSource, [&crib](std::string_view line) { crib.emplace_back(line); });
    check(crib == whole.crib, "readCrib gives the later lines");

    checkDecoding(input);
    return 0;
}
