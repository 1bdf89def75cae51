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

TEST(LineReading, FailureMidCribKeepsTheLinesBefore)
{
    MemorySource source("task\r\none\r\ntwo\r\nthree\r\n", {.failAfter = 13});
    std::vector<std::string> got;
    try {
        drill::readCrib(source, [&got](std::string_view line) { got.emplace_back(line); });
        FAIL() << "no error";
    } catch (const drill::InOutError& e) {
        EXPECT_STREQ(e.what(), "I/O error 5");
    }
    EXPECT_EQ(got, (std::vector<std::string>{"one"}));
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
