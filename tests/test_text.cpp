#include "drill/text.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::string utf8;
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, Utf8WhenValidElseWindows1250)
{
    EXPECT_EQ(drill::decodeLine(GetParam().bytes), GetParam().utf8);
}

// Invalid UTF-8 is read again as Windows-1250, not dropped: C0 AF, an overlong slash, becomes the
// two letters U+0154 and U+017B, and ED A0 80, which would be the surrogate U+D800, becomes three
// characters. A byte without a meaning in Windows-1250, such as 81, turns into U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, Decoding,
    ::testing::Values(
        DecodeCase{"ascii", "Feladat: 1 + 1", "Feladat: 1 + 1"},
        DecodeCase{"utf8_kept", "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91", "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91"},
        DecodeCase{"cp1250_accents", "\xe1rv\xedzt\xfbr\xf5 t\xfck\xf6rf\xfar\xf3g\xe9p",
                   "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p"},
        DecodeCase{"cp1250_capitals", "\xc1\xc9\xcd\xd3\xd6\xd5\xda\xdc\xdb",
                   "\xc3\x81\xc3\x89\xc3\x8d\xc3\x93\xc3\x96\xc5\x90\xc3\x9a\xc3\x9c\xc5\xb0"},
        DecodeCase{"cp1250_quotes_and_euro", "\x84\x94\x80", "\xe2\x80\x9e\xe2\x80\x9d\xe2\x82\xac"},
        DecodeCase{"undefined_byte_is_replacement", "\x81", "\xef\xbf\xbd"},
        DecodeCase{"overlong_utf8_is_not_utf8", "\xc0\xaf", "\xc5\x94\xc5\xbb"},
        DecodeCase{"surrogate_is_not_utf8", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},
        DecodeCase{"truncated_utf8_is_not_utf8", "\xc3", "\xc4\x82"},
        DecodeCase{"four_byte_utf8_kept", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        DecodeCase{"past_U10FFFF_is_not_utf8", "\xf4\x90\x80\x80", "\xc3\xb4\xef\xbf\xbd\xe2\x82\xac\xe2\x82\xac"}),
    [](const auto& info) { return std::string(info.param.name); });

struct FileNameCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

class FileNameDecoding : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(FileNameDecoding, AsALineIs)
{
    // Filled beforehand: a decoder that appended, or returned early on the empty name, would leave
    // this text behind.
    std::u16string text = u"left over";
    drill::decodeFileName(GetParam().bytes, text);
    EXPECT_EQ(text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileNameDecoding,
    ::testing::Values(FileNameCase{"utf8", "\xc3\xa1rv\xc3\xadz \xc5\x91.txt", u"\u00e1rv\u00edz \u0151.txt"},
                      FileNameCase{"cp1250", "\xe1rv\xedzt\xfbr\xf5 \x8a.txt",
                                   u"\u00e1rv\u00edzt\u0171r\u0151 \u0160.txt"},
                      // One stray byte makes the whole name Windows-1250.
                      FileNameCase{"utf8_with_a_stray_byte", "\xc3\xa1\xe1", u"\u0102\u02c7\u00e1"},
                      FileNameCase{"truncated_sequence", "\xe1\x80x", u"\u00e1\u20acx"},
                      FileNameCase{"overlong", "\xc0\xaf", u"\u0154\u017b"},
                      FileNameCase{"surrogate", "\xed\xa0\x80", u"\u00ed\u00a0\u20ac"},
                      FileNameCase{"undefined_byte", "\x81.txt", u"\ufffd.txt"},
                      FileNameCase{"three_bytes", "\xe2\x82\xac", u"\u20ac"},
                      FileNameCase{"four_bytes_make_a_pair", "\xf0\x9f\x98\x80", u"\U0001F600"},
                      FileNameCase{"empty", "", u""}),
    [](const auto& info) { return std::string(info.param.name); });

// Both decoders give the same text, the one as UTF-8, the other as UTF-16.
TEST(FileNameDecoding, SameTextAsTheLine)
{
    // The octal escapes end after three digits; written in hex, the second one would take the b
    // after it as a further digit.
    for (const std::string bytes :
         {"\xe1rv\xedz.txt", "\xe1\x80x", "\xf0\x90\x80", "\xf4\x90\x80\x80", "a\200\200b", "\xf8\x88\x80\x80\x80",
          "\xef\xbf\xbf\xc3\xa1", "\xf0\x9f\x98\x80", "\x81\x83\x88\x90\x98"}) {
        std::u16string name;
        drill::decodeFileName(bytes, name);
        std::string utf8;
        for (std::size_t i = 0; i < name.size(); ++i) {
            char32_t cp = name[i];
            // Joins a surrogate pair into one code point and steps over its second half: D83D DE00
            // gives 10000 + F400 + 200 = 1F600.
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < name.size())
                cp = 0x10000 + ((cp - 0xD800) << 10) + (name[++i] - 0xDC00);
            drill::appendUtf8(utf8, cp);
        }
        EXPECT_EQ(utf8, drill::decodeLine(bytes)) << bytes;
    }
}

// A crib line as the pane's lines: with a bound of 8 characters, as the
// real one of 65536 would take lines of megabytes to show.
struct CribLineCase {
    const char* name;
    std::string bytes;
    std::string lines;
};

class CribLines : public ::testing::TestWithParam<CribLineCase> {};

TEST_P(CribLines, BoundedAndWhole)
{
    std::string crib = "before\n";
    drill::appendCribLine(crib, GetParam().bytes, 8);
    EXPECT_EQ(crib, "before\n" + GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CribLines,
    ::testing::Values(
        CribLineCase{"short", "abc", "abc\n"}, CribLineCase{"empty", "", "\n"},
        CribLineCase{"inner_line_breaks_as_blanks", "a\rb\nc", "a b c\n"},
        CribLineCase{"as_long_as_the_bound", "abcdefgh", "abcdefgh\n"},
        CribLineCase{"one_over_without_a_blank", "abcdefghi", "abcdefgh\ni\n"},
        CribLineCase{"many_pieces", std::string(20, 'x'), "xxxxxxxx\nxxxxxxxx\nxxxx\n"},
        // Cut after the blank, as wrapping would break it.
        CribLineCase{"after_a_blank_in_the_second_half", "abcde fghij", "abcde \nfghij\n"},
        CribLineCase{"a_blank_in_the_first_half_is_too_early", "ab cdefghij", "ab cdefg\nhij\n"},
        CribLineCase{"a_tab_is_a_blank", "abcd\tefghij", "abcd\t\nefghij\n"},
        CribLineCase{"a_kept_line_break_is_a_blank_too", "abcde\rfghij", "abcde \nfghij\n"},
        // Counted in characters: 8 accented ones are 16 bytes.
        CribLineCase{"characters_not_bytes", "\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1",
                     "\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\n"},
        CribLineCase{"windows_1250_decoded_first", "\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1\xe1",
                     "\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\xc3\xa1\n\xc3\xa1\n"},
        // A character of four bytes counts two, and is never cut.
        CribLineCase{"a_pair_does_not_fit_the_last_place", "abcdefg\xf0\x9f\x98\x80", "abcdefg\n\xf0\x9f\x98\x80\n"},
        CribLineCase{"pairs_only", "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80",
                     "\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\xf0\x9f\x98\x80\n\xf0\x9f\x98\x80\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// At the real bound: a line of 65536 characters is one pane line, and a
// line of megabytes of words goes in pieces of half the bound at least,
// which give the line back.
TEST(CribLines, TheRealBound)
{
    std::string crib;
    drill::appendCribLine(crib, std::string(drill::kLongestCribLine, 'x'));
    EXPECT_EQ(crib, std::string(drill::kLongestCribLine, 'x') + "\n");

    std::string line;
    while (line.size() < 5'000'000)
        line += "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 t\xc3\xbck\xc3\xb6rf\xc3\xbar\xc3\xb3g\xc3\xa9p ";
    crib.clear();
    drill::appendCribLine(crib, line);
    ASSERT_EQ(crib.back(), '\n');
    std::string joined;
    std::size_t pieces = 0;
    for (std::size_t at = 0; at < crib.size();) {
        const std::size_t end = crib.find('\n', at);
        const std::string piece = crib.substr(at, end - at);
        // All these characters are of one UTF-16 unit.
        std::size_t characters = 0;
        for (const char c : piece)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        EXPECT_LE(characters, drill::kLongestCribLine);
        if (end + 1 < crib.size()) {
            EXPECT_GE(characters, drill::kLongestCribLine / 2);
            EXPECT_EQ(piece.back(), ' ');
        }
        joined += piece;
        ++pieces;
        at = end + 1;
    }
    EXPECT_EQ(joined, line);
    EXPECT_GT(pieces, 50u);
}

} // namespace
