#include "drill/errors.h"
#include "drill/rules.h"
#include "tests/driven_reads.h"
#include "tests/fake_window.h"
#include "tests/memory_source.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <future>
#include <map>
#include <set>

using drill::Answer;
using drill::RoundEnd;
using drill::RoundProgress;

namespace {

std::vector<std::string> namesOf(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("q" + std::to_string(100 + i) + ".txt");
    return names;
}

// A drill in rounds on the fake window, with a fixed seed; the start's
// names come when the test gives them, and each file's task names it.
class Rounds : public ::testing::Test {
protected:
    TempDir dir;
    drill::DrillState state;
    FakeWindow window;
    DrivenReads reads;
    DrivenReads followReads;
    std::promise<std::vector<std::string>> names;
    std::uint32_t seed = 12345;
    // Names whose read fails, as a file gone since the listing.
    std::set<std::string> failing;
    drill::Drill drill{state,
                       window,
                       [this] { return seed; },
                       drill::Drill::always([this](const std::string& name) -> std::unique_ptr<drill::ByteSource> {
                           if (failing.contains(name))
                               throw drill::InOutError(ENOENT);
                           return std::make_unique<MemorySource>(name + "\r\ncrib\r\n");
                       }),
                       &reads,
                       names.get_future()};

    Rounds() { state.round.emplace(); }

    void start(std::vector<std::string> listed)
    {
        drill.listFolder();
        names.set_value(std::move(listed));
        reads.run();
        drill.FormActivate();
    }

    // "Új felcsi", its read done: the name posed.
    std::string newTask()
    {
        drill.Button1Click();
        reads.run();
        return window.task;
    }

    std::string byName(const std::string& name)
    {
        const auto at = std::find(window.items.begin(), window.items.end(), name);
        window.current = static_cast<int>(at - window.items.begin());
        drill.FileListBox1DblClick();
        reads.run();
        return window.task;
    }

    void judge(Answer answer)
    {
        window.answers = {answer};
        drill.Button3Click();
    }

    RoundProgress progress() const { return window.progress.value_or(RoundProgress{0, 0, 0}); }

    // Followed with no watch: listed when the learner comes back.
    void follow()
    {
        drill.listings().follow({.folder = drill::HeldFolder::working(),
                                 .watch = nullptr,
                                 .order = std::make_shared<const drill::FileNameOrder>("C"),
                                 .reads = &followReads,
                                 .wakeIn = [](drill::Listings::Clock::duration) {}});
    }
    void listAgain()
    {
        drill.listings().cameBack();
        followReads.run();
    }
};

class RoundSeeds : public Rounds, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(RoundSeeds, NPosesCoverTheNTasksEachOnceThenTheBox)
{
    seed = GetParam();
    const std::vector<std::string> all = namesOf(20);
    start(all);
    EXPECT_EQ(progress(), (RoundProgress{1, 0, 20}));
    std::multiset<std::string> posed;
    for (std::size_t i = 1; i <= all.size(); ++i) {
        posed.insert(newTask());
        EXPECT_EQ(progress(), (RoundProgress{1, i, 20}));
    }
    EXPECT_EQ(posed, std::multiset<std::string>(all.begin(), all.end()));
    EXPECT_TRUE(window.ends.empty());
    // The click that finds none left ends the round, and poses from the next.
    window.changes.clear();
    newTask();
    EXPECT_EQ(window.ends, (std::vector<RoundEnd>{{0, 20, 20}}));
    EXPECT_EQ(window.changes.front(), "round end 0 / 20 next 20");
    EXPECT_EQ(progress(), (RoundProgress{2, 1, 20}));
}

INSTANTIATE_TEST_SUITE_P(Table, RoundSeeds, ::testing::Values(1u, 12345u, 86399999u));

TEST_F(Rounds, APlainStartUnderTheSameSeedStillRepeatsAndShowsNoRound)
{
    state.round.reset();
    const std::vector<std::string> all = namesOf(20);
    start(all);
    std::set<std::string> posed;
    for (std::size_t i = 0; i < all.size(); ++i)
        posed.insert(newTask());
    EXPECT_LT(posed.size(), all.size());
    for (const std::string& change : window.changes)
        EXPECT_FALSE(change.starts_with("title") || change.starts_with("round")) << change;
    EXPECT_FALSE(window.progress);
}

TEST_F(Rounds, APoseByNameCountsAFailedOrLeftOneDoesNot)
{
    start({"a.txt", "b.txt", "c.txt"});
    EXPECT_EQ(byName("b.txt"), "b.txt");
    EXPECT_EQ(progress(), (RoundProgress{1, 1, 3}));

    failing = {"a.txt", "c.txt"};
    drill.Button1Click();
    EXPECT_THROW(reads.run(), drill::InOutError);
    EXPECT_NE(state.QuestionFileName, "b.txt") << "b.txt was posed in this round";
    EXPECT_EQ(progress(), (RoundProgress{1, 1, 3}));
    EXPECT_THROW(byName("c.txt"), drill::InOutError);
    EXPECT_EQ(progress(), (RoundProgress{1, 1, 3}));

    failing.clear();
    drill.Button1Click();
    drill.leaveRead();
    EXPECT_EQ(progress(), (RoundProgress{1, 1, 3}));

    std::set<std::string> rest{newTask(), newTask()};
    EXPECT_EQ(rest, (std::set<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(progress(), (RoundProgress{1, 3, 3}));
    EXPECT_TRUE(window.ends.empty());
}

TEST_F(Rounds, TheNextRoundHoldsExactlyTheTasksNotJudgedSolved)
{
    start({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
    // The last judgement of a task counts; "c" is never judged; Cancel
    // counts for nothing.
    const std::map<std::string, std::vector<Answer>> judgements{
        {"a.txt", {Answer::Yes}},
        {"b.txt", {Answer::No, Answer::Cancel}},
        {"c.txt", {}},
        {"d.txt", {Answer::Yes, Answer::No}},
        {"e.txt", {Answer::No, Answer::Yes, Answer::Cancel}},
    };
    for (int i = 0; i < 5; ++i) {
        for (const Answer answer : judgements.at(newTask()))
            judge(answer);
    }
    // The tallies count every Yes and No, as without rounds.
    EXPECT_EQ(state.YesCount, 3u);
    EXPECT_EQ(state.NoCount, 3u);

    const std::set<std::string> unsolved{"b.txt", "c.txt", "d.txt"};
    std::set<std::string> posed{newTask()};
    EXPECT_EQ(window.ends, (std::vector<RoundEnd>{{2, 5, 3}}));
    EXPECT_EQ(progress(), (RoundProgress{2, 1, 3}));
    posed.insert(newTask());
    posed.insert(newTask());
    EXPECT_EQ(posed, unsolved);
    EXPECT_EQ(window.ends.size(), 1u);

    // A solved task posed by name is outside the round: nothing changes,
    // and its judgement is none of the round's.
    byName("a.txt");
    judge(Answer::No);
    EXPECT_EQ(progress(), (RoundProgress{2, 3, 3}));
    newTask();
    EXPECT_EQ(window.ends.back(), (RoundEnd{0, 3, 3}));
}

TEST_F(Rounds, WhenEveryTaskWasJudgedSolvedTheNextRoundHoldsThemAllAgain)
{
    start({"a.txt", "b.txt", "c.txt"});
    for (int i = 0; i < 3; ++i) {
        newTask();
        judge(Answer::Yes);
    }
    std::set<std::string> posed;
    for (const Answer answer : {Answer::Yes, Answer::Yes, Answer::No}) {
        posed.insert(newTask());
        judge(answer);
    }
    EXPECT_EQ(posed, (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(window.ends, (std::vector<RoundEnd>{{3, 3, 3}}));
    // Then a round of the one judged "Nem", solved: all three again.
    newTask();
    EXPECT_EQ(window.ends.back(), (RoundEnd{2, 3, 1}));
    EXPECT_EQ(progress(), (RoundProgress{3, 1, 1}));
    judge(Answer::Yes);
    newTask();
    EXPECT_EQ(window.ends.back(), (RoundEnd{1, 1, 3}));
    EXPECT_EQ(progress(), (RoundProgress{4, 1, 3}));
}

TEST_F(Rounds, TheEndsBoxComesOnceAtTheClickThatFindsNoneLeftBeforeItsPose)
{
    start({"a.txt", "b.txt"});
    newTask();
    newTask();
    // Judged after the last pose: still this round's.
    judge(Answer::Yes);
    EXPECT_TRUE(window.ends.empty());
    window.changes.clear();
    std::vector<std::string> whileOpen;
    window.whileEndShown = [&] { whileOpen = window.changes; };
    drill.Button1Click();
    EXPECT_EQ(whileOpen, (std::vector<std::string>{"round end 1 / 2 next 1"}));
    EXPECT_TRUE(reads.pending()) << "the click's pose comes once the box is closed";
    reads.run();
    EXPECT_EQ(window.ends.size(), 1u);
    EXPECT_EQ(progress(), (RoundProgress{2, 1, 1}));
    // A reveal and a judgement bring no box; the next click does.
    drill.Button2Click();
    reads.run();
    judge(Answer::No);
    EXPECT_EQ(window.ends.size(), 1u);
    newTask();
    EXPECT_EQ(window.ends.size(), 2u);
}

TEST_F(Rounds, AnEmptyListStillFailsWithTheListsIndexError)
{
    start({});
    try {
        drill.Button1Click();
        ADD_FAILURE() << "posed from an empty list";
    } catch (const drill::ListIndexError& error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (0)");
    }
    EXPECT_TRUE(window.ends.empty());
    EXPECT_EQ(state.QuestionFileName, "");
}

TEST_F(Rounds, FollowedFilesThatComeGoAndComeBackKeepTheirPlaceAndJudgement)
{
    dir.write("a.txt", "x");
    dir.write("b.txt", "x");
    follow();
    start({"a.txt", "b.txt"});
    followReads.run();
    byName("a.txt");
    judge(Answer::Yes);
    byName("b.txt");
    EXPECT_EQ(progress(), (RoundProgress{1, 2, 2}));

    // One that comes joins the round, not yet posed.
    dir.write("c.txt", "x");
    listAgain();
    EXPECT_EQ(progress(), (RoundProgress{1, 2, 3}));
    // One that goes leaves it; back, as a save by rename brings it, it
    // keeps its place and its judgement.
    std::filesystem::remove(dir.path() / "a.txt");
    listAgain();
    EXPECT_EQ(progress(), (RoundProgress{1, 1, 2}));
    EXPECT_EQ(newTask(), "c.txt");
    dir.write("a.txt", "y");
    listAgain();
    EXPECT_EQ(progress(), (RoundProgress{1, 3, 3}));
    const std::string first = newTask();
    EXPECT_EQ(window.ends, (std::vector<RoundEnd>{{1, 3, 2}}));
    EXPECT_TRUE(first == "b.txt" || first == "c.txt") << first;

    // A task of the next round that goes is none of the list's to pose.
    std::filesystem::remove(dir.path() / "c.txt");
    listAgain();
    EXPECT_EQ(progress(), (RoundProgress{2, first == "b.txt" ? 1u : 0u, 1}));
}

} // namespace
