#include "drill/file_list.h"
#include "drill/folder.h"
#include "drill/folder_watch.h"
#include "drill/followed_folder.h"
#include "drill/following.h"
#include "tests/failing_readdir.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using drill::Following;
using Names = std::vector<std::string>;

// --- one listing, against a real folder and a fake watch ---

class FakeWatch : public drill::FolderWatch {
public:
    int descriptor() const override { return -1; }
    bool watch(int folderFd) override
    {
        // The folder is watched before it is read: what it held then.
        watchedNames = drill::listQuestionFiles(
            drill::Folder(::fdopendir(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))),
            drill::FileNameOrder("C"));
        ++watches;
        return grant;
    }
    drill::WatchNews take() override { return {}; }

    bool grant = true;
    int watches = 0;
    Names watchedNames;
};

TEST(ListFollowed, WatchesThenListsTheWorkingFolder)
{
    TempDir dir;
    dir.write("b.txt", "");
    dir.write("a.txt", "");
    dir.write(".a.txt.swp", "");
    dir.write("a.txt~", "");
    FakeWatch watch;
    const drill::FileNameOrder order("C");
    const drill::HeldFolder working = drill::HeldFolder::working();
    Names names;
    drill::FollowedFolder followed;
    const Following::Listed listed = drill::listFollowed({.watch = true}, working, followed, &watch, order, names);
    EXPECT_EQ(listed.outcome, drill::ListingOutcome::Listed);
    // Its path, for when it is replaced, from the folder itself.
    EXPECT_EQ(followed.path, std::filesystem::canonical(dir.path()).string());
    EXPECT_TRUE(listed.watched);
    EXPECT_EQ(names, (Names{"a.txt", "b.txt"}));
    EXPECT_EQ(watch.watches, 1);
    // A watch already set is kept.
    EXPECT_TRUE(drill::listFollowed({}, working, followed, &watch, order, names).watched);
    EXPECT_EQ(watch.watches, 1);

    watch.grant = false;
    EXPECT_FALSE(drill::listFollowed({.watch = true}, working, followed, &watch, order, names).watched);
    EXPECT_EQ(names, (Names{"a.txt", "b.txt"}));
    EXPECT_EQ(watch.watches, 2);
    EXPECT_EQ(drill::listFollowed({.watch = true}, working, followed, nullptr, order, names).outcome,
              drill::ListingOutcome::Listed);
}

// Another folder held since the last listing, as the menu's chooser holds
// the folder chosen again: the watch goes with the folder listed, unasked.
TEST(ListFollowed, TheWatchGoesWithTheFolderHeld)
{
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "first");
    std::filesystem::create_directory(dir.path() / "second");
    dir.write("first/a.txt", "");
    dir.write("second/b.txt", "");
    FakeWatch watch;
    const drill::FileNameOrder order("C");
    const drill::HeldFolder working = drill::HeldFolder::working();
    Names names;
    drill::FollowedFolder followed;
    std::filesystem::current_path(dir.path() / "first");
    EXPECT_TRUE(drill::listFollowed({.watch = true}, working, followed, &watch, order, names).watched);
    EXPECT_EQ(watch.watchedNames, Names{"a.txt"});
    std::filesystem::current_path(dir.path() / "second");
    const Following::Listed listed = drill::listFollowed({}, working, followed, &watch, order, names);
    EXPECT_TRUE(listed.watched);
    EXPECT_EQ(names, Names{"b.txt"});
    EXPECT_EQ(watch.watches, 2);
    EXPECT_EQ(watch.watchedNames, Names{"b.txt"});
    // Not watched there: told so, for the next listing to ask again.
    std::filesystem::current_path(dir.path() / "first");
    watch.grant = false;
    EXPECT_FALSE(drill::listFollowed({}, working, followed, &watch, order, names).watched);
    std::filesystem::current_path(dir.path());
}

TEST(ListFollowed, AFolderReplacedAtItsPathIsOpenedThereAndMadeTheWorkingOne)
{
    TempDir dir;
    const std::filesystem::path folder = dir.path() / "questions";
    std::filesystem::create_directory(folder);
    dir.write("questions/old.txt", "");
    std::filesystem::current_path(folder);
    FakeWatch watch;
    const drill::FileNameOrder order("C");
    const drill::HeldFolder working = drill::HeldFolder::working();
    Names names;
    drill::FollowedFolder followed;
    EXPECT_EQ(drill::listFollowed({}, working, followed, &watch, order, names).outcome, drill::ListingOutcome::Listed);
    EXPECT_EQ(names, Names{"old.txt"});
    // Removed and made again, as a sync tool does, with no word of it.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(folder);
    dir.write("questions/new.txt", "");
    const Following::Listed listed = drill::listFollowed({}, working, followed, &watch, order, names);
    EXPECT_EQ(listed.outcome, drill::ListingOutcome::Listed);
    EXPECT_TRUE(listed.watched);
    EXPECT_EQ(names, Names{"new.txt"});
    EXPECT_EQ(watch.watchedNames, Names{"new.txt"});
    EXPECT_TRUE(std::filesystem::exists("new.txt"));

    // Removed with nothing made in its place.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(drill::listFollowed({}, working, followed, &watch, order, names).outcome, drill::ListingOutcome::Gone);
    EXPECT_TRUE(names.empty());
    std::filesystem::current_path(dir.path());
}

// --- the real watch on a real folder, held as the program holds it ---

// The folder at path followed as the window follows it: held by a
// descriptor of its own (drill::QuestionFolder), watched by the kernel's
// inotify, on a driven clock; each listing asked for runs here.
class RealFollowing : public Following::Host {
public:
    explicit RealFollowing(const std::filesystem::path& path)
    {
        folder_->hold(drill::Descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        following_.start();
        run();
    }

    void list(Following::Listing listing) override { asked_ = listing; }
    void wakeIn(Following::Clock::duration after) override { wake_ = after; }

    // Waits up to a second for the kernel's events, and hands them in;
    // whether any came.
    bool hear()
    {
        pollfd ready{.fd = watch_->descriptor(), .events = POLLIN, .revents = 0};
        if (::poll(&ready, 1, 1000) != 1)
            return false;
        following_.news(watch_->take(), now_);
        return true;
    }
    // Lets the time asked for go, and runs the listing that asks for.
    Following::Listed wakeAndList()
    {
        if (!asked_) {
            EXPECT_TRUE(wake_.has_value());
            if (!wake_)
                return {};
            now_ += *std::exchange(wake_, std::nullopt);
            following_.wake(now_);
        }
        return run();
    }
    Following::Listed cameBack()
    {
        following_.cameBack();
        return run();
    }
    // The task of a name, opened in the folder held, as a pose opens it.
    std::string taskOf(const char* name) const
    {
        const drill::Descriptor held = folder_->duplicate();
        const drill::Descriptor file(::openat(held.get(), name, O_RDONLY | O_CLOEXEC));
        char text[64] = {};
        return file && ::read(file.get(), text, sizeof text - 1) > 0 ? std::string(text) : std::string();
    }

    const Names& names() const { return names_; }
    bool waking() const { return wake_.has_value(); }

private:
    Following::Listed run()
    {
        EXPECT_TRUE(asked_.has_value());
        if (!asked_)
            return {};
        const Following::Listing listing = *std::exchange(asked_, std::nullopt);
        Names fresh;
        const Following::Listed listed =
            drill::listFollowed(listing, drill::HeldFolder::of(folder_), followed_, watch_.get(), order_, fresh);
        // As the window's list takes it: a failure keeps the names.
        if (listed.outcome != drill::ListingOutcome::Failed)
            names_ = std::move(fresh);
        following_.listed(listed, now_);
        return listed;
    }

    std::shared_ptr<drill::QuestionFolder> folder_ = std::make_shared<drill::QuestionFolder>();
    std::unique_ptr<drill::InotifyWatch> watch_ = drill::InotifyWatch::open();
    const drill::FileNameOrder order_{"C"};
    drill::FollowedFolder followed_;
    Following following_{*this};
    Following::Clock::time_point now_{};
    std::optional<Following::Listing> asked_;
    std::optional<Following::Clock::duration> wake_;
    Names names_;
};

class RealWatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!drill::InotifyWatch::open())
            GTEST_SKIP() << "no inotify instance to be had";
        std::filesystem::create_directories(folder);
        dir.write("parent/q/a.txt", "Task a\r\n");
    }

    TempDir dir;
    const std::filesystem::path folder = dir.path() / "parent" / "q";
};

TEST_F(RealWatch, AFolderRemovedAndMadeAgainIsFollowedThereEachTime)
{
    RealFollowing following(folder);
    ASSERT_EQ(following.names(), Names{"a.txt"});
    // Removed, then made again a second later.
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(following.hear());
    EXPECT_EQ(following.wakeAndList().outcome, drill::ListingOutcome::Gone);
    EXPECT_TRUE(following.names().empty());
    std::filesystem::create_directory(folder);
    dir.write("parent/q/b.txt", "Task b\r\n");
    const Following::Listed back = following.wakeAndList();
    EXPECT_EQ(back.outcome, drill::ListingOutcome::Listed);
    EXPECT_TRUE(back.watched);
    EXPECT_EQ(following.names(), Names{"b.txt"});
    EXPECT_EQ(following.taskOf("b.txt"), "Task b\r\n");
    EXPECT_FALSE(following.waking());
    // Watched there: a file saved into it is heard.
    dir.write("parent/q/c.txt", "Task c\r\n");
    ASSERT_TRUE(following.hear());
    following.wakeAndList();
    EXPECT_EQ(following.names(), (Names{"b.txt", "c.txt"}));

    // Twice running, the second time made again before it is listed.
    for (const char* name : {"d.txt", "e.txt"}) {
        SCOPED_TRACE(name);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        dir.write(std::string("parent/q/") + name, "Task\r\n");
        ASSERT_TRUE(following.hear());
        EXPECT_EQ(following.wakeAndList().outcome, drill::ListingOutcome::Listed);
        EXPECT_EQ(following.names(), Names{name});
        EXPECT_EQ(following.taskOf(name), "Task\r\n");
        dir.write("parent/q/z.txt", "");
        ASSERT_TRUE(following.hear());
        following.wakeAndList();
        EXPECT_EQ(following.names(), (Names{name, "z.txt"}));
    }
}

TEST_F(RealWatch, AFolderMovedAwayIsLookedForAtItsPath)
{
    RealFollowing following(folder);
    std::filesystem::rename(folder, dir.path() / "parent" / "moved");
    ASSERT_TRUE(following.hear());
    EXPECT_EQ(following.wakeAndList().outcome, drill::ListingOutcome::Gone);
    EXPECT_TRUE(following.names().empty());
    // Still nothing there: looked for again, and again.
    EXPECT_EQ(following.wakeAndList().outcome, drill::ListingOutcome::Gone);
    std::filesystem::create_directory(folder);
    dir.write("parent/q/new.txt", "Task new\r\n");
    EXPECT_EQ(following.wakeAndList().outcome, drill::ListingOutcome::Listed);
    EXPECT_EQ(following.names(), Names{"new.txt"});
    EXPECT_EQ(following.taskOf("new.txt"), "Task new\r\n");
}

TEST_F(RealWatch, AFolderWhoseParentMovedIsLookedForAtItsPathOnReturn)
{
    RealFollowing following(folder);
    std::filesystem::rename(dir.path() / "parent", dir.path() / "elsewhere");
    // The kernel says nothing of a parent's move.
    EXPECT_FALSE(following.hear());
    EXPECT_EQ(following.names(), Names{"a.txt"});
    EXPECT_EQ(following.cameBack().outcome, drill::ListingOutcome::Gone);
    EXPECT_TRUE(following.names().empty());
    std::filesystem::rename(dir.path() / "elsewhere", dir.path() / "parent");
    EXPECT_EQ(following.wakeAndList().outcome, drill::ListingOutcome::Listed);
    EXPECT_EQ(following.names(), Names{"a.txt"});
    // The same folder, watched afresh.
    dir.write("parent/q/b.txt", "");
    ASSERT_TRUE(following.hear());
    following.wakeAndList();
    EXPECT_EQ(following.names(), (Names{"a.txt", "b.txt"}));
}

TEST_F(RealWatch, AListingThatFailsKeepsTheListUntilTheNextChange)
{
    for (int i = 0; i < 3; ++i)
        dir.write("parent/q/n" + std::to_string(i) + ".txt", "");
    RealFollowing following(folder);
    const Names all{"a.txt", "n0.txt", "n1.txt", "n2.txt"};
    ASSERT_EQ(following.names(), all);
    dir.write("parent/q/b.txt", "");
    ASSERT_TRUE(following.hear());
    // Broken off after two names, as a share's listing is.
    failing_readdir::failsAfter = 2;
    EXPECT_EQ(following.wakeAndList().outcome, drill::ListingOutcome::Failed);
    failing_readdir::failsAfter = -1;
    EXPECT_EQ(following.names(), all);
    // Nothing asked until the next change or return.
    EXPECT_FALSE(following.waking());
    EXPECT_EQ(following.cameBack().outcome, drill::ListingOutcome::Listed);
    const Names more{"a.txt", "b.txt", "n0.txt", "n1.txt", "n2.txt"};
    EXPECT_EQ(following.names(), more);

    // A path that cannot be looked up, as on a share that fails, says
    // nothing of where the folder is: the list stays too.
    std::filesystem::rename(dir.path() / "parent", dir.path() / "aside");
    std::filesystem::create_symlink("parent", dir.path() / "parent");
    EXPECT_EQ(following.cameBack().outcome, drill::ListingOutcome::Failed);
    EXPECT_EQ(following.names(), more);
    EXPECT_FALSE(following.waking());
    std::filesystem::remove(dir.path() / "parent");
    std::filesystem::rename(dir.path() / "aside", dir.path() / "parent");
    EXPECT_EQ(following.cameBack().outcome, drill::ListingOutcome::Listed);
    EXPECT_EQ(following.names(), more);
}

} // namespace
