#include "drill/text.h"

#include <algorithm>
#include <cstdint>

namespace drill {
namespace {

// Windows-1250 bytes 0x80..0xFF; the five bytes the code page leaves
// undefined show as U+FFFD.
// clang-format off
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021,
    0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};
// clang-format on

// The length of the well-formed UTF-8 sequence that bytes begin with; 0 when
// they begin with none.
std::size_t utf8SequenceLength(std::string_view bytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    std::size_t more;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() <= more)
        return 0;
    for (std::size_t i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return more + 1;
}

} // namespace

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isValidUtf8(std::string_view bytes) noexcept
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void decodeFileName(std::string_view bytes, std::u16string& out)
{
    out.clear();
    // Decoded as UTF-8 in the one pass that finds whether it is: most names
    // are, and the file list decodes thousands of them.
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes.substr(i));
        if (length == 0) {
            out.clear();
            for (const char ch : bytes) {
                const auto b = static_cast<unsigned char>(ch);
                out += b < 0x80 ? char16_t{b} : kCp1250High[b - 0x80];
            }
            return;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i);
        char32_t cp = length == 1 ? p[0] : p[0] & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            cp = (cp << 6) | (p[k] & 0x3F);
        if (cp < 0x10000) {
            out += static_cast<char16_t>(cp);
        } else {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        i += length;
    }
}

void appendDecodedLine(std::string& out, std::string_view bytes)
{
    if (isValidUtf8(bytes)) {
        out += bytes;
        return;
    }
    out.reserve(out.size() + bytes.size() * 2);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80)
            out += ch;
        else
            appendUtf8(out, kCp1250High[b - 0x80]);
    }
}

std::string_view withoutByteOrderMark(std::string_view firstLine) noexcept
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (firstLine.substr(0, kMark.size()) == kMark)
        firstLine.remove_prefix(kMark.size());
    return firstLine;
}

std::string decodeLine(std::string_view bytes)
{
    std::string out;
    appendDecodedLine(out, bytes);
    return out;
}

void appendCribLine(std::string& crib, std::string_view bytes, std::size_t longest)
{
    // Two at least: a character may take two.
    longest = std::max<std::size_t>(longest, 2);
    const std::size_t start = crib.size();
    appendDecodedLine(crib, bytes);
    std::replace_if(
        crib.begin() + static_cast<std::ptrdiff_t>(start), crib.end(), [](char c) { return c == '\r' || c == '\n'; },
        ' ');
    // No more bytes than that is no more characters: nearly every line.
    if (crib.size() - start <= longest) {
        crib += '\n';
        return;
    }
    const std::string line = crib.substr(start);
    crib.resize(start);
    crib.reserve(start + line.size() + line.size() / (longest / 2) + 2);
    std::size_t at = 0;
    for (;;) {
        // The piece from at: as many characters as fit, and where it could
        // end after a blank.
        std::size_t end = at;
        std::size_t units = 0;
        std::size_t afterBlank = 0;
        while (end < line.size()) {
            const auto lead = static_cast<unsigned char>(line[end]);
            const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const std::size_t width = n == 4 ? 2 : 1;
            if (units + width > longest)
                break;
            units += width;
            end += n;
            if (lead == ' ' || lead == '\t')
                afterBlank = units >= longest / 2 ? end : afterBlank;
        }
        if (end < line.size() && afterBlank != 0)
            end = afterBlank;
        crib.append(line, at, end - at).append(1, '\n');
        at = end;
        if (at >= line.size())
            return;
    }
}

void dropIncompleteUtf8Tail(std::string& bytes) noexcept
{
    // The last lead byte among the last four, and how long its sequence is.
    const std::size_t size = bytes.size();
    for (std::size_t back = 1; back <= std::min<std::size_t>(4, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        if (length > back)
            bytes.resize(size - back);
        return;
    }
}

} // namespace drill
