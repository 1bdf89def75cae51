#include "drill/file_list.h"
#include "tests/descriptors.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(FileList, ListsRegularTxtFilesSortedWithoutRegardToCase)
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

    EXPECT_EQ(drill::listQuestionFiles("."),
              (std::vector<std::string>{"A.TXT", "b.txt", "c.Txt", "link.txt", "unreadable.txt", "with space.txt",
                                        "\xe1rv\xedz.txt"}));
}

TEST(FileList, ReadingTheFolderLeavesNoDescriptorOpen)
{
    TempDir dir;
    dir.write("a.txt", "task\r\n");
    std::filesystem::create_symlink("a.txt", dir.path() / "link.txt");
    const int before = openDescriptorCount();
    EXPECT_EQ(drill::listQuestionFiles("."), (std::vector<std::string>{"a.txt", "link.txt"}));
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(FileList, MissingFolderListsNothing)
{
    EXPECT_TRUE(drill::listQuestionFiles("/nonexistent/tudod").empty());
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

TEST(FileList, OrderIsTotalForNamesDifferingInCase)
{
    EXPECT_TRUE(drill::fileNameLess("a.txt", "B.txt"));
    EXPECT_TRUE(drill::fileNameLess("A.txt", "a.txt"));
    EXPECT_FALSE(drill::fileNameLess("a.txt", "A.txt"));
    EXPECT_FALSE(drill::fileNameLess("a.txt", "a.txt"));
    EXPECT_TRUE(drill::fileNameLess("a.txt", "ab.txt"));
}

} // namespace
