#include "drill/file_list.h"
#include "drill/folder_changes.h"
#include "drill/folder_watch.h"
#include "drill/following.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>

#include <algorithm>
#include <cstring>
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

} // namespace
