#include "drill/file_list.h"
#include "drill/folder_changes.h"
#include "drill/folder_watch.h"
#include "drill/following.h"
#include "tests/failing_readdir.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using drill::Following;
using drill::RowChange;
using Names = std::vector<std::string>;
using namespace std::chrono_literals;

Names applied(Names list, const std::vector<RowChange>& changes)
{
    for (const RowChange& change : changes) {
        const auto at = list.begin() + static_cast<std::ptrdiff_t>(change.row);
        if (change.kind == RowChange::Kind::Insert)
            list.insert(at, change.names.begin(), change.names.end());
        else
            list.erase(at, at + static_cast<std::ptrdiff_t>(change.count));
    }
    return list;
}

// Where the current name stands after the changes, followed as the list
// follows it: through inserts by its name, to the next row when it goes.
std::optional<std::size_t> currentAfter(std::size_t current, std::size_t size, const std::vector<RowChange>& changes)
{
    for (const RowChange& change : changes) {
        if (change.kind == RowChange::Kind::Insert) {
            if (change.row <= current)
                current += change.names.size();
            size += change.names.size();
            continue;
        }
        if (current >= change.row + change.count) {
            current -= change.count;
        } else if (current >= change.row) {
            if (change.row + change.count < size)
                current = change.row;
            else if (change.row > 0)
                current = change.row - 1;
            else
                return std::nullopt;
        }
        size -= change.count;
    }
    return current;
}

struct MergeCase {
    const char* what;
    Names current;
    Names fresh;
    std::size_t currentRow;
    const char* currentAfter;
};

TEST(RowChanges, TurnTheListIntoTheFreshListingKeepingTheCurrentName)
{
    const MergeCase cases[] = {
        {"unchanged", {"a", "b", "c"}, {"a", "b", "c"}, 1, "b"},
        {"one added before the current", {"a", "c"}, {"a", "b", "c"}, 1, "c"},
        {"one added at the start", {"b", "c"}, {"a", "b", "c"}, 0, "b"},
        {"one added at the end", {"a", "b"}, {"a", "b", "c"}, 1, "b"},
        {"one removed before the current", {"a", "b", "c"}, {"a", "c"}, 2, "c"},
        {"the current removed: the next one", {"a", "b", "c"}, {"a", "c"}, 1, "c"},
        {"the current removed at the end: the one before", {"a", "b", "c"}, {"a", "b"}, 2, "b"},
        {"the current renamed: its new name, next in the new list", {"a", "b", "d"}, {"a", "c", "d"}, 1, "c"},
        {"the current and its neighbours removed", {"a", "b", "c", "d", "e"}, {"a", "e"}, 2, "e"},
        {"everything replaced", {"a", "b"}, {"c", "d"}, 0, "c"},
        {"interleaved comings and goings", {"a", "c", "e", "g"}, {"b", "c", "d", "g", "h"}, 3, "g"},
        {"into an empty list", {}, {"a", "b"}, 0, ""},
        {"all gone", {"a", "b"}, {}, 0, ""},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<RowChange> changes = drill::rowChanges(c.current, c.fresh);
        EXPECT_EQ(applied(c.current, changes), c.fresh);
        if (c.current.empty() || c.fresh.empty())
            continue;
        const std::optional<std::size_t> row = currentAfter(c.currentRow, c.current.size(), changes);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(c.fresh[*row], c.currentAfter);
    }
}

TEST(RowChanges, ComeInRunsAndNotOneRowAtATime)
{
    Names current;
    Names fresh;
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "k%04d", i);
        (i < 500 ? current : fresh).push_back(name);
        if (i < 500)
            fresh.push_back(name);
    }
    std::sort(fresh.begin(), fresh.end());
    const std::vector<RowChange> changes = drill::rowChanges(current, fresh);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0], (RowChange{RowChange::Kind::Insert, 500, 0, Names(fresh.begin() + 500, fresh.end())}));
    EXPECT_TRUE(drill::rowChanges(fresh, fresh).empty());
}

TEST(RowChanges, ListsInOrdersOfTheirOwnAreReplacedWhole)
{
    const Names current{"a", "b"};
    const Names fresh{"b", "a"};
    EXPECT_EQ(applied(current, drill::rowChanges(current, fresh)), fresh);
}

// --- what the kernel's events say ---

std::vector<std::byte> event(int watch, std::uint32_t mask, std::string_view name = {})
{
    // The name padded to whole events, with its terminating zero.
    const std::size_t length = name.empty()
        ? 0
        : (name.size() + 1 + sizeof(inotify_event) - 1) / sizeof(inotify_event) * sizeof(inotify_event);
    std::vector<std::byte> bytes(sizeof(inotify_event) + length);
    inotify_event header{};
    header.wd = watch;
    header.mask = mask;
    header.len = static_cast<std::uint32_t>(length);
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!name.empty())
        std::memcpy(bytes.data() + sizeof header, name.data(), name.size());
    return bytes;
}

std::vector<std::byte> events(std::initializer_list<std::vector<std::byte>> each)
{
    std::vector<std::byte> all;
    for (const auto& one : each)
        all.insert(all.end(), one.begin(), one.end());
    return all;
}

TEST(WatchNews, WhatTheEventsSay)
{
    constexpr int kWatch = 3;
    const drill::WatchNews nothing;
    const drill::WatchNews changed{.changed = true};
    const drill::WatchNews overflowed{.overflowed = true};
    const drill::WatchNews gone{.folderGone = true};
    const struct {
        const char* what;
        std::vector<std::byte> bytes;
        drill::WatchNews news;
    } cases[] = {
        {"a question written", event(kWatch, IN_CLOSE_WRITE, "a.txt"), changed},
        {"a question made", event(kWatch, IN_CREATE, "A.TXT"), changed},
        {"a question removed", event(kWatch, IN_DELETE, "a.txt"), changed},
        {"a save by rename",
         events({event(kWatch, IN_CREATE, "a.txt.tmp"), event(kWatch, IN_CLOSE_WRITE, "a.txt.tmp"),
                 event(kWatch, IN_MOVED_FROM, "a.txt.tmp"), event(kWatch, IN_MOVED_TO, "a.txt")}),
         changed},
        {"editors' side files",
         events({event(kWatch, IN_CREATE, ".a.txt.swp"), event(kWatch, IN_CLOSE_WRITE, "a.txt~"),
                 event(kWatch, IN_CREATE, "#a.txt#"), event(kWatch, IN_CREATE, ".goutputstream-X1Y2Z3"),
                 event(kWatch, IN_DELETE, "notes.md")}),
         nothing},
        {"a folder named like a question", event(kWatch, IN_CREATE | IN_ISDIR, "d.txt"), nothing},
        {"the queue overflowed", event(-1, IN_Q_OVERFLOW), overflowed},
        {"the folder removed", events({event(kWatch, IN_DELETE_SELF), event(kWatch, IN_IGNORED)}), gone},
        {"the folder moved away", event(kWatch, IN_MOVE_SELF), gone},
        {"a watch given up for a replaced folder",
         events({event(kWatch + 1, IN_IGNORED), event(kWatch + 1, IN_CREATE, "old.txt")}), nothing},
        {"cut short",
         [] {
             std::vector<std::byte> half = event(kWatch, IN_CREATE, "a.txt");
             half.resize(sizeof(inotify_event) / 2);
             return half;
         }(),
         nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(drill::newsOf(c.bytes, kWatch), c.news);
    }
}

// --- when the folder is listed again ---

class Host : public Following::Host {
public:
    void list(Following::Listing listing) override { listings.push_back(listing); }
    void wakeIn(Following::Clock::duration after) override { wake = after; }

    std::vector<Following::Listing> listings;
    std::optional<Following::Clock::duration> wake;
};

class FollowingTest : public ::testing::Test {
protected:
    FollowingTest() : following(host)
    {
        following.start();
        following.listed({.outcome = drill::ListingOutcome::Listed, .watched = true}, now);
        host.listings.clear();
    }

    void after(Following::Clock::duration time) { now += time; }
    // Wakes up when it asked to be woken.
    void wakeAsAsked()
    {
        ASSERT_TRUE(host.wake.has_value());
        now += *std::exchange(host.wake, std::nullopt);
        following.wake(now);
    }
    void changed() { following.news({.changed = true}, now); }

    Host host;
    Following following;
    Following::Clock::time_point now{};
};

TEST_F(FollowingTest, TheFirstListingSetsTheWatchBeforeItLists)
{
    Host fresh;
    Following first(fresh);
    // The window's first activation, and events, before the start's names.
    first.cameBack();
    first.news({.changed = true}, now);
    EXPECT_TRUE(fresh.listings.empty());
    first.start();
    first.start();
    ASSERT_EQ(fresh.listings.size(), 1u);
    EXPECT_TRUE(fresh.listings[0].watch);
    EXPECT_TRUE(first.pending());
}

TEST_F(FollowingTest, ABurstIsListedOnceWhenQuiet)
{
    for (int i = 0; i < 50; ++i) {
        changed();
        after(10ms);
    }
    EXPECT_TRUE(host.listings.empty());
    wakeAsAsked();
    ASSERT_EQ(host.listings.size(), 1u);
    EXPECT_FALSE(host.listings[0].watch);
}

TEST_F(FollowingTest, AnEndlessStreamIsListedAtLeastEverySecond)
{
    const auto start = now;
    while (host.listings.empty() && now - start < 3s) {
        changed();
        after(100ms);
        following.wake(now);
    }
    ASSERT_EQ(host.listings.size(), 1u);
    EXPECT_LE(now - start, Following::kLongest + 100ms);
}

TEST_F(FollowingTest, ChangesDuringAPendingListingWaitForIt)
{
    changed();
    wakeAsAsked();
    ASSERT_EQ(host.listings.size(), 1u);
    // While it hangs, changes and returns to the program start nothing.
    for (int i = 0; i < 5; ++i) {
        changed();
        after(1s);
        following.wake(now);
    }
    following.cameBack();
    EXPECT_EQ(host.listings.size(), 1u);
    // Once it is in, one more for all of them.
    following.listed({.outcome = drill::ListingOutcome::Listed, .watched = true}, now);
    ASSERT_EQ(host.listings.size(), 2u);
    following.listed({.outcome = drill::ListingOutcome::Listed, .watched = true}, now);
    EXPECT_FALSE(host.wake.has_value() && (following.wake(now + *host.wake), host.listings.size() > 2));
}

TEST_F(FollowingTest, AnOverflowListsTheFolderAgain)
{
    following.news({.overflowed = true}, now);
    wakeAsAsked();
    EXPECT_EQ(host.listings.size(), 1u);
}

TEST_F(FollowingTest, AFolderGoneFromItsPathIsLookedForThereAgainAndWatched)
{
    following.news({.folderGone = true}, now);
    wakeAsAsked();
    ASSERT_EQ(host.listings.size(), 1u);
    EXPECT_TRUE(host.listings[0].watch);
    // Not there yet: looked for again in a while, not at once, and again.
    for (std::size_t i = 1; i <= 2; ++i) {
        following.listed({.outcome = drill::ListingOutcome::Gone, .watched = false}, now);
        EXPECT_EQ(host.listings.size(), i);
        EXPECT_EQ(host.wake, Following::kLookAgain);
        wakeAsAsked();
        ASSERT_EQ(host.listings.size(), i + 1);
        EXPECT_TRUE(host.listings[i].watch);
    }
    following.listed({.outcome = drill::ListingOutcome::Listed, .watched = true}, now);
    EXPECT_FALSE(host.wake.has_value());
    changed();
    wakeAsAsked();
    ASSERT_EQ(host.listings.size(), 4u);
    EXPECT_FALSE(host.listings[3].watch);
}

TEST_F(FollowingTest, AFolderGoneWhileListedIsWatchedAfresh)
{
    changed();
    wakeAsAsked();
    following.news({.folderGone = true}, now);
    // The pending listing set out before the folder went.
    following.listed({.outcome = drill::ListingOutcome::Listed, .watched = true}, now);
    wakeAsAsked();
    ASSERT_EQ(host.listings.size(), 2u);
    EXPECT_TRUE(host.listings[1].watch);
}

TEST_F(FollowingTest, AFailedListingIsTriedAgainAtTheNextChangeOrReturnAlone)
{
    changed();
    wakeAsAsked();
    following.listed({.outcome = drill::ListingOutcome::Failed, .watched = true}, now);
    // Nothing timed: a share that fails is not asked over and over.
    EXPECT_FALSE(host.wake.has_value());
    after(10s);
    following.wake(now);
    EXPECT_EQ(host.listings.size(), 1u);
    following.cameBack();
    ASSERT_EQ(host.listings.size(), 2u);
    following.listed({.outcome = drill::ListingOutcome::Failed, .watched = true}, now);
    changed();
    wakeAsAsked();
    EXPECT_EQ(host.listings.size(), 3u);
}

TEST_F(FollowingTest, WithoutAWatchTheFolderIsListedWhenTheLearnerComesBack)
{
    Host fresh;
    Following unwatched(fresh);
    unwatched.start();
    unwatched.listed({.outcome = drill::ListingOutcome::Listed, .watched = false}, now);
    EXPECT_FALSE(unwatched.watched());
    EXPECT_FALSE(fresh.wake.has_value());
    unwatched.cameBack();
    ASSERT_EQ(fresh.listings.size(), 2u);
    // Each listing tries for a watch again.
    EXPECT_TRUE(fresh.listings[1].watch);
}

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
