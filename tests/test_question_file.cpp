#include "drill/errors.h"
#include "drill/question_file.h"
#include "tests/descriptors.h"
#include "tests/memory_source.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace std::string_literals;

namespace {

struct Question {
    std::string task;
    std::vector<std::string> crib;
};

// Through the reader's own entry points, each from a fresh source.
Question readBoth(const std::string& bytes, std::size_t maxRead)
{
    Question q;
    MemorySource taskSource(bytes, {.maxRead = maxRead});
    q.task = drill::readTask(taskSource);
    MemorySource cribSource(bytes, {.maxRead = maxRead});
    drill::readCrib(cribSource, [&q](std::string_view line) { q.crib.emplace_back(line); });
    return q;
}

// A UTF-16 file: the mark, then the units in that order.
std::string utf16(std::u16string_view units, bool littleEndian)
{
    std::string bytes = littleEndian ? "\xff\xfe" : "\xfe\xff";
    for (const char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

std::string le(std::u16string_view units)
{
    return utf16(units, true);
}

std::string be(std::u16string_view units)
{
    return utf16(units, false);
}

// A UTF-16 file's mark, as UTF-8 at the start of its task.
const std::string kMark = "\xef\xbb\xbf";

struct LineCase {
    const char* name;
    std::string bytes;
    std::string task;
    std::vector<std::string> crib;
};

class LineReading : public ::testing::TestWithParam<std::tuple<LineCase, std::size_t>> {};

TEST_P(LineReading, GivesTaskAndCrib)
{
    const auto& [c, maxRead] = GetParam();
    const Question q = readBoth(c.bytes, maxRead);
    EXPECT_EQ(q.task, c.task);
    EXPECT_EQ(q.crib, c.crib);
}

const LineCase kLineCases[] = {
    {"CrLf_three_lines", "a\r\nb\r\nc", "a", {"b", "c"}},
    {"Lf_ends_lines_in_a_Linux_file", "a\nb\nc", "a", {"b", "c"}},
    // The first line end decides how the file's lines end.
    {"Lf_first_CrLf_ends_too_lone_Cr_stays", "a\nb\r\nc\rd\n", "a", {"b", "c\rd"}},
    {"CrLf_first_Lf_stays", "a\r\nb\nc\r\nd", "a", {"b\nc", "d"}},
    {"lone_Cr_first_Lf_stays", "a\rb\nc\r\nd", "a", {"b\nc", "d"}},
    {"Lf_inside_a_CrLf_file_stays", "a\r\nb\r\nc\nd\r\n", "a", {"b", "c\nd"}},
    {"no_line_end_CtrlZ_before_the_Lf", "a\x1a\nb\nc", "a", {}},
    {"empty_first_line_of_a_Linux_file", "\nb\nc", "", {"b", "c"}},
    {"empty_first_line_of_a_Windows_file", "\r\nb\nc", "", {"b\nc"}},
    {"Lf_Lf_at_the_end_adds_one_empty_line", "a\nb\n\n", "a", {"b", ""}},
    {"lone_Cr_at_the_end_of_a_Linux_file_stays", "a\nb\r", "a", {"b\r"}},
    {"CtrlZ_ends_a_Linux_file", "a\nb\x1a\nc", "a", {"b"}},
    {"lone_Cr_ends_a_line", "a\rb\rc", "a", {"b", "c"}},
    {"Cr_Cr_Lf_is_an_empty_line_between", "a\r\r\nb", "a", {"", "b"}},
    {"CtrlZ_after_second_line_hides_the_rest", "a\r\nb\r\n\032c\r\nd", "a", {"b"}},
    {"CtrlZ_inside_a_line_ends_it", "a\r\nb\032c\r\nd", "a", {"b"}},
    {"CtrlZ_first_gives_empty_task", "\032a\r\nb", "", {}},
    {"one_line_end_at_the_end_adds_nothing", "a\r\nb\r\n", "a", {"b"}},
    {"CrLf_CrLf_at_the_end_adds_one_empty_line", "a\r\nb\r\n\r\n", "a", {"b", ""}},
    {"empty_file", "", "", {}},
    {"one_line_without_end", "task", "task", {}},
    {"one_line_with_end", "task\r\n", "task", {}},
    {"blank_line_counts", "a\r\n  \r\n", "a", {"  "}},
    {"NUL_and_high_bytes_are_kept", "t\0\xff\r\n\x81"s, "t\0\xff"s, {"\x81"}},
    // UTF-16, given as UTF-8; its lines end as a Windows file's, in units.
    {"utf16le_CrLf", le(u"\u00e1rv\u00edz\r\n\u0151\r\nc"), kMark + "\xc3\xa1rv\xc3\xadz", {"\xc5\x91", "c"}},
    {"utf16be_CrLf", be(u"\u00e1rv\u00edz\r\n\u0151\r\nc"), kMark + "\xc3\xa1rv\xc3\xadz", {"\xc5\x91", "c"}},
    {"utf16le_lone_Cr_ends_a_line", le(u"a\rb\r\rc"), kMark + "a", {"b", "", "c"}},
    {"utf16be_lone_Lf_stays_even_first", be(u"a\nb\r\nc\nd\r"), kMark + "a\nb", {"c\nd"}},
    {"utf16le_CtrlZ_ends_the_file", le(u"a\r\nb\x1a\r\nc"), kMark + "a", {"b"}},
    {"utf16be_CtrlZ_at_the_start_of_a_crib_line_ends_the_file",
     be(u"a\r\nb\r\n\x1a"
        u"c\r\nd"),
     kMark + "a",
     {"b"}},
    // 0x1A as the other byte of a unit is no Ctrl-Z, nor 0x0D no CR.
    {"utf16be_CtrlZ_and_Cr_bytes_in_other_units", be(u"\u1a0d\u0d1a\r\nb"), kMark + "\xe1\xa8\x8d\xe0\xb4\x9a", {"b"}},
    {"utf16le_CtrlZ_first",
     le(u"\x1a"
        u"a"),
     kMark,
     {}},
    {"utf16le_odd_byte_at_the_end", le(u"a\r\nb") + "c", kMark + "a", {"b\xef\xbf\xbd"}},
    {"utf16be_odd_byte_after_a_line_end", be(u"a\r\n") + "c", kMark + "a", {"\xef\xbf\xbd"}},
    {"utf16le_surrogate_pair", le(u"\U0001F600!\r\n\U00010348"), kMark + "\xf0\x9f\x98\x80!", {"\xf0\x90\x8d\x88"}},
    {"utf16be_unpaired_surrogates",
     be(u"\xd83d"
        u"a\xde00\r\nb\xd83d\r\n\xd83d"),
     kMark
         + "\xef\xbf\xbd"
           "a\xef\xbf\xbd",
     {"b\xef\xbf\xbd", "\xef\xbf\xbd"}},
    {"utf16le_high_surrogate_before_an_odd_byte", le(u"\xd83d") + "c", kMark + "\xef\xbf\xbd\xef\xbf\xbd", {}},
    {"utf16le_mark_alone", le(u""), kMark, {}},
    {"utf16be_mark_alone", be(u""), kMark, {}},
    {"utf16le_empty_lines_after_the_mark", le(u"\r\n\r\n"), kMark, {""}},
    {"utf16le_second_mark_is_text",
     le(u"\ufeff"
        u"a"),
     kMark + kMark + "a",
     {}},
    {"utf16le_NUL_is_kept", le(u"\0\r\n"s), kMark + "\0"s, {}},
    // No mark at the very start: 8-bit, as ever.
    {"one_byte_of_a_mark_is_text", "\xff", "\xff", {}},
    {"mark_bytes_after_the_start_are_text", "a\xff\xfe\r\nb\xfe\xff", "a\xff\xfe", {"b\xfe\xff"}},
    {"Ff_Ff_is_text", "\xff\xffx\ny", "\xff\xffx", {"y"}},
};

std::string caseName(const ::testing::TestParamInfo<LineReading::ParamType>& info)
{
    return std::string(std::get<0>(info.param).name) + "_read" + std::to_string(std::get<1>(info.param));
}

// Short reads put every CR, LF and Ctrl-Z on a read's boundary somewhere.
INSTANTIATE_TEST_SUITE_P(Table, LineReading,
                         ::testing::Combine(::testing::ValuesIn(kLineCases), ::testing::Values(1, 2, 3, 65536)),
                         caseName);

TEST(LineReading, LongLineHasNoLimit)
{
    const std::string longLine(1'000'000, 'x');
    const Question q = readBoth(longLine + "\r\n" + longLine, std::string::npos);
    EXPECT_EQ(q.task, longLine);
    ASSERT_EQ(q.crib.size(), 1u);
    EXPECT_EQ(q.crib[0], longLine);
}

TEST(LineReading, LongUtf16LineHasNoLimit)
{
    const std::u16string longLine(1'000'000, u'\u0151');
    const Question q = readBoth(le(longLine + u"\r\n" + longLine), 4097);
    std::string utf8;
    for (std::size_t i = 0; i < longLine.size(); ++i)
        utf8 += "\xc5\x91";
    EXPECT_EQ(q.task, kMark + utf8);
    ASSERT_EQ(q.crib.size(), 1u);
    EXPECT_EQ(q.crib[0], utf8);
}

// Bytes without end, from a pattern repeated, counting what it hands out.
class EndlessSource : public drill::ByteSource {
public:
    explicit EndlessSource(std::string pattern) : pattern_(std::move(pattern)) {}
    std::size_t read(char* buffer, std::size_t size) override
    {
        for (std::size_t i = 0; i < size; ++i)
            buffer[i] = pattern_[(given_ + i) % pattern_.size()];
        given_ += size;
        return size;
    }
    std::size_t given() const { return given_; }

private:
    std::string pattern_;
    std::size_t given_ = 0;
};

TEST(LineReading, TaskIsCutAtItsBytesAndReadsNoFurther)
{
    EndlessSource endless("x");
    EXPECT_EQ(drill::readTask(endless, 100000), std::string(100000, 'x'));
    // At most the reader's one block past the limit.
    EXPECT_LE(endless.given(), 100000u + 64 * 1024);
    // A cut never leaves half of a UTF-8 sequence, which would make the
    // line Windows-1250.
    MemorySource accents("\xc3\xa1\xc3\xa1\xc3\xa1\r\n");
    EXPECT_EQ(drill::readTask(accents, 3), "\xc3\xa1");
    MemorySource shortLine("ab\r\ncd");
    EXPECT_EQ(drill::readTask(shortLine, 3), "ab");
}

struct LimitCase {
    const char* name;
    std::string bytes;
    drill::CribLimits limits;
    std::vector<std::string> crib;
    bool whole;
};

class CribLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(CribLimits, StopTheCribAndTellWhetherItIsWhole)
{
    for (const std::size_t maxRead : {std::size_t{1}, std::size_t{65536}}) {
        SCOPED_TRACE(maxRead);
        MemorySource source(GetParam().bytes, {.maxRead = maxRead});
        std::vector<std::string> got;
        const bool whole =
            drill::readCrib(source, [&got](std::string_view line) { got.emplace_back(line); }, GetParam().limits);
        EXPECT_EQ(got, GetParam().crib);
        EXPECT_EQ(whole, GetParam().whole);
    }
}

constexpr std::size_t kAny = drill::LineReader::kNoLimit;

INSTANTIATE_TEST_SUITE_P(
    Table, CribLimits,
    ::testing::Values(LimitCase{"lines", "t\r\na\r\nb\r\nc\r\n", {kAny, 2}, {"a", "b"}, false},
                      LimitCase{"lines_exactly", "t\r\na\r\nb\r\n", {kAny, 2}, {"a", "b"}, true},
                      LimitCase{"lines_then_ctrlZ", "t\r\na\r\nb\r\n\032c", {kAny, 2}, {"a", "b"}, true},
                      // The bytes count from the file's start, its task too.
                      LimitCase{"bytes_cut_a_line", "t\r\nabcdef\r\n", {6, kAny}, {"abc"}, false},
                      // Past the first line, the crib ends at its last whole one.
                      LimitCase{"bytes_end_at_a_whole_line", "t\r\nab\r\ncdef\r\n", {9, kAny}, {"ab"}, false},
                      LimitCase{"bytes_within_the_task", "taskline\r\na\r\n", {4, kAny}, {}, false},
                      LimitCase{"bytes_to_the_end", "t\r\nab", {5, kAny}, {"ab"}, true},
                      LimitCase{"bytes_keep_whole_sequences", "t\r\n\xc3\xa1\xc3\xa1", {6, kAny}, {"\xc3\xa1"}, false},
                      LimitCase{"utf16_bytes", le(u"t\r\nabcd"), {12, kAny}, {"ab"}, false},
                      LimitCase{"utf16_lines", le(u"t\r\na\r\nb"), {kAny, 1}, {"a"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// In "two", in an 8-bit file and in a UTF-16 one.
TEST(LineReading, FailureMidCribKeepsTheLinesBefore)
{
    for (const auto& [bytes, failAfter] : {std::pair<std::string, std::size_t>{"task\r\none\r\ntwo\r\nthree\r\n", 13},
                                           {le(u"task\r\none\r\ntwo\r\n"), 26}}) {
        SCOPED_TRACE(failAfter);
        MemorySource source(bytes, {.failAfter = failAfter});
        std::vector<std::string> got;
        try {
            drill::readCrib(source, [&got](std::string_view line) { got.emplace_back(line); });
            FAIL() << "no error";
        } catch (const drill::InOutError& e) {
            EXPECT_STREQ(e.what(), "I/O error 5");
        }
        EXPECT_EQ(got, (std::vector<std::string>{"one"}));
    }
}

struct ErrnoCase {
    int value;
    const char* text;
};

class ErrorTexts : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrorTexts, MapErrno)
{
    EXPECT_EQ(drill::ioErrorText(GetParam().value), GetParam().text);
    EXPECT_STREQ(drill::InOutError(GetParam().value).what(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ErrorTexts,
                         ::testing::Values(ErrnoCase{ENOENT, "File not found"}, ErrnoCase{ENOTDIR, "Invalid filename"},
                                           ErrnoCase{ENAMETOOLONG, "Invalid filename"},
                                           ErrnoCase{EMFILE, "Too many open files"},
                                           ErrnoCase{ENFILE, "Too many open files"},
                                           ErrnoCase{EACCES, "File access denied"},
                                           ErrnoCase{EPERM, "File access denied"}, ErrnoCase{EIO, "I/O error 5"},
                                           ErrnoCase{ENXIO, "I/O error 6"}, ErrnoCase{EISDIR, "I/O error 21"},
                                           ErrnoCase{ELOOP, "I/O error 40"}));

TEST(ErrorTexts, FullStopByTheLastByte)
{
    EXPECT_EQ(drill::withFullStop("File not found"), "File not found.");
    EXPECT_EQ(drill::withFullStop("I/O error 6"), "I/O error 6.");
    EXPECT_EQ(drill::withFullStop("List index out of bounds (0)"), "List index out of bounds (0)");
    EXPECT_EQ(drill::withFullStop("ends."), "ends.");
    EXPECT_EQ(drill::withFullStop("a-"), "a-");
    EXPECT_EQ(drill::withFullStop("a/"), "a/.");
    EXPECT_EQ(drill::withFullStop("\xc3\xa1"), "\xc3\xa1.");
    EXPECT_EQ(drill::withFullStop(""), "");
}

// Real files in a fresh folder, opened by bare name.
class QuestionFiles : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(QuestionFiles, ReadTaskAndCribAndCloseTheFile)
{
    dir.write("q.txt", "a\r\nb\r\nc");
    const int before = openDescriptorCount();
    {
        drill::QuestionFile task("q.txt");
        EXPECT_EQ(drill::readTask(task), "a");
        drill::QuestionFile crib("q.txt");
        std::vector<std::string> lines;
        drill::readCrib(crib, [&lines](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, (std::vector<std::string>{"b", "c"}));
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

struct OpenFailure {
    const char* name;
    std::function<void(const TempDir&)> make;
    std::string file;
    const char* text;
};

class OpenFailures : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(OpenFailures, RaiseTheErrorAndLeaveNothingOpen)
{
    TempDir dir;
    GetParam().make(dir);
    const int before = openDescriptorCount();
    try {
        drill::QuestionFile file(GetParam().file);
        FAIL() << "no error";
    } catch (const drill::InOutError& e) {
        EXPECT_STREQ(e.what(), GetParam().text);
    }
    EXPECT_EQ(openDescriptorCount(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenFailures,
    ::testing::Values(
        OpenFailure{"missing", [](const TempDir&) {}, "gone.txt", "File not found"},
        // Old readers' invalid handle, which happens to share its text with errno 6.
        OpenFailure{"empty_name_is_an_invalid_handle", [](const TempDir&) {}, "", "I/O error 6"},
        OpenFailure{"path_through_a_file", [](const TempDir& d) { d.write("f.txt", "x"); }, "f.txt/q.txt",
                    "Invalid filename"},
        OpenFailure{"name_too_long", [](const TempDir&) {}, std::string(300, 'n') + ".txt", "Invalid filename"},
        OpenFailure{"directory", [](const TempDir& d) { std::filesystem::create_directory(d.path() / "d.txt"); },
                    "d.txt", "I/O error 21"},
        // No writer: a blocking open would wait for ever. Refused as no
        // regular file, with ENXIO, errno 6.
        OpenFailure{"fifo_does_not_block_and_is_ENXIO",
                    [](const TempDir& d) { ::mkfifo((d.path() / "p.txt").c_str(), 0600); }, "p.txt", "I/O error 6"},
        OpenFailure{"dangling_link",
                    [](const TempDir& d) { std::filesystem::create_symlink("nowhere", d.path() / "l.txt"); }, "l.txt",
                    "File not found"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
