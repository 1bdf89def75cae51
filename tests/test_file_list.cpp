#include "drill/file_list.h"
#include "tests/descriptors.h"
#include "tests/failing_readdir.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sched.h>
#include <set>
#include <sys/stat.h>

namespace {

TEST(FileList, ListsRegularTxtFilesSorted)
{
    TempDir dir;
    for (const char* name : {"b.txt", "A.TXT", "c.Txt", "unreadable.txt", "notes.md", "x.txt.bak", "txt",
                             "with space.txt", "\xe1rv\xedz.txt"})
        dir.write(name, "task\r\n");
    dir.write(".hidden.txt", "task\r\n");
    ::chmod((dir.path() / "unreadable.txt").c_str(), 0);
    std::filesystem::create_directory(dir.path() / "dir.txt");
    ::mkfifo((dir.path() / "fifo.txt").c_str(), 0600);
    std::filesystem::create_symlink("nowhere.txt", dir.path() / "dangling.txt");
    std::filesystem::create_symlink("b.txt", dir.path() / "link.txt");
    std::filesystem::create_symlink("dir.txt", dir.path() / "dirlink.txt");
    // A name that cannot be looked up, but for being gone, is kept: its
    // open tells why.
    std::filesystem::create_symlink("loop.txt", dir.path() / "loop.txt");

    EXPECT_EQ(drill::listQuestionFiles(".", "C.UTF-8"),
              (std::vector<std::string>{"A.TXT", "\xe1rv\xedz.txt", "b.txt", "c.Txt", "link.txt", "loop.txt",
                                        "unreadable.txt", "with space.txt"}));
}

TEST(FileList, ReadingTheFolderLeavesNoDescriptorOpen)
{
    TempDir dir;
    dir.write("a.txt", "task\r\n");
    std::filesystem::create_symlink("a.txt", dir.path() / "link.txt");
    const int before = openDescriptorCount();
    EXPECT_EQ(drill::listQuestionFiles(".", "C.UTF-8"), (std::vector<std::string>{"a.txt", "link.txt"}));
    EXPECT_EQ(openDescriptorCount(), before);
}

// The folder thread lists the folder that was current when it was asked,
// whatever the working folder is by the time the thread gets to it.
TEST(FileList, AnOpenFolderIsReadWhereItWasOpened)
{
    TempDir asked;
    asked.write("asked.txt", "task\r\n");
    drill::Folder folder = drill::openFolder(".");
    const drill::FileNameOrder order("C.UTF-8");
    TempDir later;
    later.write("later.txt", "task\r\n");
    EXPECT_EQ(drill::listQuestionFiles(std::move(folder), order), (std::vector<std::string>{"asked.txt"}));
}

// readdir() tells a failure as it tells the end; told apart, a listing
// broken off is a failure, never the folder's names, at any point of it.
TEST(FileList, AReadThatFailsPartWayIsAFailureNotTheNames)
{
    TempDir dir;
    for (int i = 0; i < 5; ++i)
        dir.write("q" + std::to_string(i) + ".txt", "task\r\n");
    const drill::FileNameOrder order("C.UTF-8");
    // "." and ".." come too: after none, some and all of the names.
    for (const int after : {0, 3, 7}) {
        SCOPED_TRACE(after);
        failing_readdir::failsAfter = after;
        const drill::QuestionFiles files = drill::readQuestionFiles(drill::openFolder("."), order);
        EXPECT_EQ(files.failure, EIO);
        EXPECT_TRUE(files.names.empty());
        failing_readdir::failsAfter = after;
        try {
            drill::listQuestionFiles(drill::openFolder("."), order);
            ADD_FAILURE() << "no failure";
        } catch (const drill::FolderError& failure) {
            EXPECT_EQ(failure.number(), EIO);
        }
    }
    failing_readdir::failsAfter = -1;
    EXPECT_EQ(drill::readQuestionFiles(drill::openFolder("."), order).names.size(), 5u);
    // The start's listing fails with it, for the error box.
    failing_readdir::failsAfter = 2;
    drill::FolderReading reading = drill::readFolderAhead(drill::workingFolder(), ".", drill::FileNameOrder("C"),
                                                          std::make_shared<drill::QuestionFolder>());
    EXPECT_THROW(reading.names.get(), drill::FolderError);
    failing_readdir::failsAfter = -1;
}

TEST(FileList, MissingFolderListsNothing)
{
    EXPECT_TRUE(drill::listQuestionFiles("/nonexistent/tudod", "C.UTF-8").empty());
}

// Read ahead on a thread of its own, the folder is the one that was current
// when it was asked.
TEST(FileList, TheFolderReadAheadIsTheOneCurrentWhenAsked)
{
    TempDir asked;
    asked.write("b.txt", "task\r\n");
    asked.write("a.txt", "task\r\n");
    drill::PendingNames pending = drill::readFolderAhead();
    TempDir later;
    later.write("later.txt", "task\r\n");
    ASSERT_TRUE(pending.valid());
    EXPECT_EQ(pending.get(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

std::string allowedCpus(const std::filesystem::path& status)
{
    std::ifstream in(status);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Cpus_allowed_list:", 0) == 0)
            return line;
    return {};
}

// The folder thread may run wherever the process may: a CPU taken from its
// mask would keep it off the one that the main thread leaves idle while it
// waits, and every thread it started would inherit the mask.
TEST(FileList, TheFolderThreadKeepsEveryCpuOfTheProcess)
{
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "one CPU: no mask to narrow";
    TempDir dir;
    constexpr int kFiles = 10000;
    for (int i = 0; i < kFiles; ++i)
        dir.write(std::to_string(i) + ".txt", "");
    const std::string mine = allowedCpus("/proc/thread-self/status");
    ASSERT_FALSE(mine.empty());

    drill::PendingNames pending = drill::readFolderAhead();
    ASSERT_TRUE(pending.valid());
    std::set<std::string> narrowed;
    while (pending.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        std::error_code ended;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ended)) {
            const std::string cpus = allowedCpus(task.path() / "status");
            if (!cpus.empty() && cpus != mine)
                narrowed.insert(task.path().filename().string() + " " + cpus);
        }
    }
    EXPECT_EQ(pending.get().size(), static_cast<std::size_t>(kFiles));
    EXPECT_EQ(narrowed, std::set<std::string>()) << mine;
}

TEST(FileList, NameMatching)
{
    EXPECT_TRUE(drill::isQuestionFileName("a.txt"));
    EXPECT_TRUE(drill::isQuestionFileName("a.TxT"));
    EXPECT_TRUE(drill::isQuestionFileName("a.b.txt"));
    EXPECT_FALSE(drill::isQuestionFileName(".txt"));
    EXPECT_FALSE(drill::isQuestionFileName(".a.txt"));
    EXPECT_FALSE(drill::isQuestionFileName("a.txt~"));
    EXPECT_FALSE(drill::isQuestionFileName("atxt"));
    EXPECT_FALSE(drill::isQuestionFileName(""));
}

struct OrderCase {
    const char* name;
    const char* locale;
    std::vector<std::string> sorted;
};

class FileNameOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(FileNameOrder, SortsFromAnyStartingOrder)
{
    const std::vector<std::string>& sorted = GetParam().sorted;
    std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
    const drill::FileNameOrder order(GetParam().locale);
    order.sort(reversed);
    EXPECT_EQ(reversed, sorted);
    std::vector<std::string> rotated = sorted;
    std::rotate(rotated.begin(), rotated.begin() + static_cast<std::ptrdiff_t>(rotated.size() / 3), rotated.end());
    order.sort(rotated);
    EXPECT_EQ(rotated, sorted);
}

// Accents next to their letter, case ignored with ties by bytes ("Zene" is
// 'Z', before 'z'), digit runs by value, and names that are not UTF-8 as
// their Windows-1250 text (0xFF is the symbol U+02D9); punctuation and
// symbols come before digits, digits before letters. Hungarian has cs after
// c and ö after o as letters of their own.
INSTANTIATE_TEST_SUITE_P(
    Table, FileNameOrder,
    ::testing::Values(
        OrderCase{"hungarian",
                  "hu_HU.UTF-8",
                  {"\xff.txt", "2.txt", "10.txt", "algebra.txt", "\xc3\x81lgebra.txt", "alma.txt", "\xe1rv\xedz.txt",
                   "cukor.txt", "csiga.txt", "feladat 2.txt", "feladat 10.txt", "ostor.txt", "ozon.txt",
                   "\xc3\xb6t.txt", "\xf6v.txt", "Zene.txt", "zene.txt", "zsemle.txt"}},
        OrderCase{"c_utf8",
                  "C.UTF-8",
                  {"\xff.txt", "2.txt", "10.txt", "algebra.txt", "\xc3\x81lgebra.txt", "alma.txt", "\xe1rv\xedz.txt",
                   "csiga.txt", "cukor.txt", "feladat 2.txt", "feladat 10.txt", "ostor.txt", "\xc3\xb6t.txt",
                   "\xf6v.txt", "ozon.txt", "Zene.txt", "zene.txt", "zsemle.txt"}},
        OrderCase{"posix_name_with_modifier", "hu_HU.UTF-8@euro", {"cukor.txt", "csiga.txt"}},
        OrderCase{"plain_c_is_the_root_order", "C", {"alma.txt", "Alma2.txt", "\xc3\x81lom.txt"}},
        // U+00E1 is C3 A1 and U+00E0 is C3 A0: the bytes would put
        // the grave first, the accents' own order puts it last.
        OrderCase{
            "acute_before_grave_against_the_bytes", "C.UTF-8", {"a.txt", "\xc3\xa1.txt", "\xc3\xa0.txt", "b.txt"}},
        OrderCase{"acute_before_grave_in_hungarian_too",
                  "hu_HU.UTF-8",
                  {"\xc3\xa1 1.txt", "\xc3\xa0 1.txt", "\xc3\xa1 2.txt"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Names equal but for case have equal keys: their bytes decide, in
// whatever order the folder gives them.
TEST(FileNameOrder, CaseTiesGoByBytesFromEveryStartingOrder)
{
    const std::vector<std::string> sorted{"ABC.txt", "Abc.txt", "aBc.txt", "abc.txt"};
    std::vector<std::string> given = sorted;
    const drill::FileNameOrder order("C.UTF-8");
    do {
        std::vector<std::string> names = given;
        order.sort(names);
        EXPECT_EQ(names, sorted);
    } while (std::next_permutation(given.begin(), given.end()));
}

// The keys of a folder of thousands share one buffer, grown when the names
// are long: every key must stay the key of its own name.
TEST(FileNameOrder, ThousandsOfNamesSortAsAFewDo)
{
    for (const std::string& padding : {std::string(), std::string(200, 'x')}) {
        SCOPED_TRACE(padding.size());
        std::vector<std::string> sorted;
        for (int i = 1; i <= 10000; ++i)
            sorted.push_back((i % 2 != 0 ? "algebra " : "\xc3\x81lgebra ") + padding + std::to_string((i + 1) / 2)
                             + ".txt");
        std::vector<std::string> names(sorted.rbegin(), sorted.rend());
        std::rotate(names.begin(), names.begin() + 3333, names.end());
        drill::FileNameOrder("hu_HU.UTF-8").sort(names);
        EXPECT_EQ(names, sorted);
    }
}

struct LocaleCase {
    const char* name;
    const char* lcAll;
    const char* lcCollate;
    const char* lang;
    const char* locale;
};

class CollationLocale : public ::testing::TestWithParam<LocaleCase> {
protected:
    void TearDown() override
    {
        for (const auto& [variable, value] : saved_) {
            if (value)
                ::setenv(variable, value->c_str(), 1);
            else
                ::unsetenv(variable);
        }
    }
    void set(const char* variable, const char* value)
    {
        const char* old = std::getenv(variable);
        saved_.emplace_back(variable, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(variable, value, 1);
        else
            ::unsetenv(variable);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_P(CollationLocale, PicksAsTheCLibraryDoes)
{
    set("LC_ALL", GetParam().lcAll);
    set("LC_COLLATE", GetParam().lcCollate);
    set("LANG", GetParam().lang);
    EXPECT_EQ(drill::collationLocale(), GetParam().locale);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CollationLocale,
    ::testing::Values(LocaleCase{"none_set_is_C", nullptr, nullptr, nullptr, "C"},
                      LocaleCase{"lang", nullptr, nullptr, "hu_HU.UTF-8", "hu_HU.UTF-8"},
                      LocaleCase{"lc_collate_over_lang", nullptr, "hu_HU.UTF-8", "en_US.UTF-8", "hu_HU.UTF-8"},
                      LocaleCase{"lc_all_over_both", "C.UTF-8", "hu_HU.UTF-8", "hu_HU.UTF-8", "C.UTF-8"},
                      LocaleCase{"empty_ones_do_not_count", "", "", "hu_HU.UTF-8", "hu_HU.UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The folder is opened on the folder thread from the descriptor it is named
// relative to, whatever the working folder is by then, and handed over.
TEST(FileList, AFolderIsOpenedFromItsStartAndHandedOver)
{
    TempDir start;
    std::filesystem::create_directory(start.path() / "sub");
    start.write("sub/b.txt", "task\r\n");
    start.write("sub/a.txt", "task\r\n");
    const drill::Descriptor from = drill::workingFolder();
    TempDir later;
    later.write("c.txt", "task\r\n");
    auto into = std::make_shared<drill::QuestionFolder>();
    drill::FolderReading reading = drill::readFolderAhead(from, "sub", drill::FileNameOrder("C.UTF-8"), into);
    EXPECT_EQ(reading.opened.get(), 0);
    EXPECT_EQ(reading.names.get(), (std::vector<std::string>{"a.txt", "b.txt"}));
    struct stat held = {};
    struct stat sub = {};
    ASSERT_EQ(::fstat(into->held(), &held), 0);
    ASSERT_EQ(::stat((start.path() / "sub").c_str(), &sub), 0);
    EXPECT_EQ(held.st_ino, sub.st_ino);
}

TEST(FileList, AFolderThatCannotBeOpenedTellsWhyAndHandsNothingOver)
{
    TempDir start;
    start.write("file.txt", "task\r\n");
    const drill::Descriptor from = drill::workingFolder();
    for (const auto& [path, number] : {std::pair{"nincs", ENOENT}, {"file.txt", ENOTDIR}, {"", ENOENT}}) {
        SCOPED_TRACE(path);
        auto into = std::make_shared<drill::QuestionFolder>();
        drill::FolderReading reading = drill::readFolderAhead(from, path, drill::FileNameOrder("C.UTF-8"), into);
        EXPECT_EQ(reading.opened.get(), number);
        try {
            reading.names.get();
            ADD_FAILURE() << "listed";
        } catch (const drill::FolderError& e) {
            EXPECT_EQ(e.number(), number);
        }
        EXPECT_EQ(into->held(), -1);
    }
}
