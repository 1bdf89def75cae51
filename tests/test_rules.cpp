#include "drill/rules.h"
#include "drill/text.h"
#include "tests/descriptors.h"
#include "tests/driven_reads.h"
#include "tests/fake_window.h"
#include "tests/memory_source.h"
#include "tests/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <unistd.h>

using namespace std::string_literals;
using drill::Answer;
using drill::Caption;
using drill::Colour;

namespace {

class Rules : public ::testing::Test {
protected:
    TempDir dir;
    drill::DrillState state;
    FakeWindow window;
    drill::Drill drill{state, window, [] { return 12345u; }};

    void start()
    {
        drill.FormActivate();
        window.changes.clear();
    }

    template <typename Fn>
    std::string errorOf(Fn&& fn)
    {
        try {
            fn();
        } catch (const drill::Error& e) {
            return e.what();
        }
        return "no error";
    }

    // What a step told a learner who is not looking, with the error it
    // ended in: "-" for nothing.
    template <typename Fn>
    std::string told(Fn&& step)
    {
        window.changes.clear();
        const std::string error = errorOf(step);
        std::string said;
        for (const std::string& change : window.changes) {
            if (change.starts_with("announce ") || change == "ask for attention")
                said += (said.empty() ? "" : ", ") + change;
        }
        if (said.empty())
            said = "-";
        return error == "no error" ? said : said + " (" + error + ")";
    }
};

TEST_F(Rules, DrillStartShowsTheLimitRecordsTheCribBoundsAndZeroesTheTallies)
{
    state.YesCount = 7;
    state.NoCount = 9;
    drill.FormActivate();
    EXPECT_EQ(window.changes, (std::vector<std::string>{"caption Label6 120"}));
    EXPECT_EQ(state.SavedCribBounds.Left, 304);
    EXPECT_EQ(state.SavedCribBounds.Top, 176);
    EXPECT_EQ(state.SavedCribBounds.Width, 281);
    EXPECT_EQ(state.SavedCribBounds.Height, 225);
    EXPECT_EQ(state.YesCount, 0u);
    EXPECT_EQ(state.NoCount, 0u);
}

TEST_F(Rules, ScrollBarChangeShowsThePositionOnly)
{
    window.position = 0;
    drill.ScrollBar1Change();
    window.position = 300;
    drill.ScrollBar1Change();
    EXPECT_EQ(window.changes, (std::vector<std::string>{"caption Label6 0", "caption Label6 300"}));
}

TEST_F(Rules, PosingShowsTheTaskEmptiesThePanesAndStartsTheCountdown)
{
    dir.write("q.txt", "Feladat \xe1rv\xedz\r\ncrib\r\n");
    window.captions[Caption::Label8] = "0";
    window.colours[Caption::Label8] = Colour::Red;
    start();
    window.position = 42;
    drill.feltesz("q.txt");
    EXPECT_EQ(window.changes,
              (std::vector<std::string>{"task Feladat \xc3\xa1rv\xc3\xadz", "clear Memo1", "clear Memo2",
                                        "caption Label15 q.txt", "timer on", "announce task"}));
    EXPECT_EQ(state.SecondsLeft, 42);
    // The countdown label keeps its red "0" until the first tick.
    EXPECT_EQ(window.captions[Caption::Label8], "0");
    EXPECT_EQ(window.colours[Caption::Label8], Colour::Red);
}

struct TaskCase {
    const char* name;
    std::string bytes;
    std::string task;
};

class Tasks : public Rules, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(Tasks, ShowTheFirstLineDecoded)
{
    dir.write("q.txt", GetParam().bytes);
    start();
    drill.feltesz("q.txt");
    EXPECT_EQ(window.task, GetParam().task);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Tasks,
    ::testing::Values(TaskCase{"utf8", "Feladat \xc3\xa1rv\xc3\xadz\r\ncrib", "Feladat \xc3\xa1rv\xc3\xadz"},
                      TaskCase{"cp1250", "Feladat \xe1rv\xedz\r\ncrib", "Feladat \xc3\xa1rv\xc3\xadz"},
                      // The mark goes whatever the encoding after it.
                      TaskCase{"byte_order_mark_before_utf8",
                               "\xef\xbb\xbf"
                               "Feladat \xc3\xa1rv\xc3\xadz\r\ncrib",
                               "Feladat \xc3\xa1rv\xc3\xadz"},
                      TaskCase{"byte_order_mark_before_cp1250",
                               "\xef\xbb\xbf"
                               "Feladat \xe1rv\xedz\r\ncrib",
                               "Feladat \xc3\xa1rv\xc3\xadz"},
                      TaskCase{"byte_order_mark_alone", "\xef\xbb\xbf\r\ncrib", ""},
                      TaskCase{"only_one_mark_goes", "\xef\xbb\xbf\xef\xbb\xbfx", "\xef\xbb\xbfx"},
                      TaskCase{"a_mark_inside_the_line_stays", "x\xef\xbb\xbf", "x\xef\xbb\xbf"},
                      // Two of its three bytes are no mark: Windows-1250 text.
                      TaskCase{"half_a_mark_is_text", "\xef\xbbx", "\xc4\x8f\xc2\xbbx"},
                      // Notepad's "Unicode" and "Unicode big endian".
                      TaskCase{"utf16le", "\xff\xfe\xe1\0r\0v\0\r\0\n\0x\0"s, "\xc3\xa1rv"},
                      TaskCase{"utf16be", "\xfe\xff\0\xe1\0r\0v\0\r\0\n\0x"s, "\xc3\xa1rv"},
                      TaskCase{"utf16_only_one_mark_goes", "\xff\xfe\xff\xfex\0"s, "\xef\xbb\xbfx"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rules, CountdownRunsToTheRedZeroAndStops)
{
    dir.write("q.txt", "task");
    window.position = 3;
    start();
    drill.feltesz("q.txt");
    // What each tick does to the window, in order: the background first,
    // then the caption; at the end the timer goes off before the red, and
    // time-up is told once the red "0" shows.
    std::vector<std::vector<std::string>> ticks;
    while (window.timerOn && ticks.size() < 10) {
        window.changes.clear();
        drill.Timer1Timer();
        ticks.push_back(window.changes);
    }
    EXPECT_EQ(ticks,
              (std::vector<std::vector<std::string>>{
                  {"colour Label8 btnface", "caption Label8 3"},
                  {"colour Label8 btnface", "caption Label8 2"},
                  {"colour Label8 btnface", "caption Label8 1"},
                  {"timer off", "colour Label8 red", "caption Label8 0", "announce time up", "ask for attention"},
              }));
    EXPECT_FALSE(window.timerOn);
}

TEST_F(Rules, TimeUpIsToldAtTheRedZeroOnly)
{
    dir.write("q.txt", "task\r\ncrib");
    window.items = {"q.txt"};
    window.current = 0;
    window.position = 2;
    start();
    const auto tick = [this] { drill.Timer1Timer(); };
    std::vector<std::string> steps;
    steps.push_back(told([this] { drill.FileListBox1DblClick(); }));
    steps.push_back(told(tick));
    steps.push_back(told([this] { drill.feltesz("q.txt"); })); // posed again mid-countdown
    steps.push_back(told(tick));
    steps.push_back(told(tick));
    steps.push_back(told(tick));
    steps.push_back(told([this] { drill.Button1Click(); }));
    steps.push_back(told(tick));
    steps.push_back(told([this] { drill.Button2Click(); })); // revealed before time-up
    EXPECT_EQ(steps,
              (std::vector<std::string>{"announce task", "-", "announce task", "-", "-",
                                        "announce time up, ask for attention", "announce task", "-", "announce crib"}));
}

TEST_F(Rules, TaskCribAndTallyAreToldOnceEachAndNeverAfterAnError)
{
    dir.write("q.txt", "task\r\ncrib");
    window.items = {"q.txt", "gone.txt"};
    window.position = 5;
    start();
    const auto tick = [this] { drill.Timer1Timer(); };
    const auto judged = [this](Answer answer) {
        return [this, answer] {
            window.answers = {answer};
            drill.Button3Click();
        };
    };
    std::vector<std::string> steps;
    steps.push_back(told([this] { drill.Button2Click(); })); // before the first question
    steps.push_back(told(judged(Answer::Cancel)));
    window.current = 0;
    steps.push_back(told([this] { drill.FileListBox1DblClick(); }));
    steps.push_back(told(tick));
    steps.push_back(told(tick));
    steps.push_back(told([this] { drill.Button2Click(); }));
    steps.push_back(told(judged(Answer::Yes)));
    steps.push_back(told(judged(Answer::Cancel)));
    steps.push_back(told(judged(Answer::No)));
    window.current = 1;
    steps.push_back(told([this] { drill.FileListBox1DblClick(); }));
    steps.push_back(told([this] { drill.Button2Click(); })); // reads the file that failed
    window.current = -1;
    steps.push_back(told([this] { drill.FileListBox1DblClick(); }));
    window.noTimers = true;
    steps.push_back(told([this] { drill.feltesz("q.txt"); }));
    EXPECT_EQ(steps,
              (std::vector<std::string>{
                  "- (I/O error 6)",
                  "-",
                  "announce task",
                  "-",
                  "-",
                  "announce crib",
                  "announce tally",
                  "-",
                  "announce tally",
                  "- (File not found)",
                  "- (File not found)",
                  "- (List index out of bounds (-1))",
                  "- (Not enough timers available)",
              }));
}

TEST_F(Rules, LimitZeroShowsTheRedZeroAtTheFirstTick)
{
    dir.write("q.txt", "task");
    window.position = 0;
    start();
    drill.feltesz("q.txt");
    window.changes.clear();
    drill.Timer1Timer();
    EXPECT_EQ(window.captions[Caption::Label8], "0");
    EXPECT_EQ(window.colours[Caption::Label8], Colour::Red);
    EXPECT_FALSE(window.timerOn);
    EXPECT_EQ(std::count(window.changes.begin(), window.changes.end(), "announce time up"), 1);
}

TEST_F(Rules, PosingMidCountdownStartsAgainFromTheLimit)
{
    dir.write("q.txt", "task");
    window.position = 5;
    start();
    drill.feltesz("q.txt");
    drill.Timer1Timer();
    drill.Timer1Timer();
    window.position = 9; // moving the scroll bar touches no running countdown
    drill.ScrollBar1Change();
    EXPECT_EQ(state.SecondsLeft, 3);
    drill.feltesz("q.txt");
    EXPECT_EQ(state.SecondsLeft, 9);
    EXPECT_TRUE(window.timerOn);
    drill.Timer1Timer();
    EXPECT_EQ(window.captions[Caption::Label8], "9");
}

TEST_F(Rules, FailedReadSetsTheNameAndTouchesNoControl)
{
    dir.write("old.txt", "old task\r\ncrib");
    window.items = {"gone.txt", "old.txt"};
    start();
    window.current = 1;
    drill.FileListBox1DblClick();
    window.changes.clear();
    const std::uint16_t secondsLeft = state.SecondsLeft;
    window.current = 0;
    EXPECT_EQ(errorOf([&] { drill.FileListBox1DblClick(); }), "File not found");
    EXPECT_EQ(state.QuestionFileName, "gone.txt");
    EXPECT_TRUE(window.changes.empty());
    EXPECT_EQ(state.SecondsLeft, secondsLeft);
    // A later reveal reads the file that failed.
    EXPECT_EQ(errorOf([&] { drill.Button2Click(); }), "File not found");
}

struct ListIndexCase {
    const char* name;
    std::vector<std::string> items;
    int current;
    bool random;
    const char* text;
};

class ListIndexErrors : public Rules, public ::testing::WithParamInterface<ListIndexCase> {};

TEST_P(ListIndexErrors, LeaveEverythingAsItWas)
{
    state.QuestionFileName = "before.txt";
    window.items = GetParam().items;
    window.current = GetParam().current;
    start();
    const auto act = [&] { GetParam().random ? drill.Button1Click() : drill.FileListBox1DblClick(); };
    EXPECT_EQ(errorOf(act), GetParam().text);
    EXPECT_EQ(state.QuestionFileName, "before.txt");
    EXPECT_TRUE(window.changes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListIndexErrors,
    ::testing::Values(ListIndexCase{"random_on_empty_list", {}, -1, true, "List index out of bounds (0)"},
                      ListIndexCase{"double_click_on_empty_list", {}, -1, false, "List index out of bounds (-1)"},
                      ListIndexCase{
                          "double_click_without_current_item", {"a.txt"}, -1, false, "List index out of bounds (-1)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rules, RandomQuestionsDrawEveryItemAndRepeatForTheSameSeed)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        dir.write(name, std::string("task ") + name);
    window.items = {"a.txt", "b.txt", "c.txt"};
    start();
    std::vector<std::string> drawn;
    for (int i = 0; i < 60; ++i) {
        drill.Button1Click();
        drawn.push_back(state.QuestionFileName);
        EXPECT_EQ(window.task, "task " + state.QuestionFileName);
        EXPECT_EQ(window.captions[Caption::Label15], state.QuestionFileName);
    }
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()), (std::set<std::string>{"a.txt", "b.txt", "c.txt"}));

    drill::DrillState otherState;
    FakeWindow other;
    other.items = window.items;
    drill::Drill again(otherState, other, [] { return 12345u; });
    again.FormActivate();
    for (const std::string& expected : drawn) {
        again.Button1Click();
        EXPECT_EQ(otherState.QuestionFileName, expected);
    }
}

TEST_F(Rules, EachDrillStartSeedsFromTheClockReading)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        dir.write(name, "task");
    window.items = {"a.txt", "b.txt", "c.txt"};
    std::uint32_t reading = 1000;
    drill::Drill clocked(state, window, [&reading] { return reading; });
    const auto drawsAfterStart = [&] {
        clocked.FormActivate();
        std::vector<std::string> drawn;
        for (int i = 0; i < 20; ++i) {
            clocked.Button1Click();
            drawn.push_back(state.QuestionFileName);
        }
        return drawn;
    };
    const std::vector<std::string> first = drawsAfterStart();
    reading = 1001;
    EXPECT_NE(drawsAfterStart(), first);
    reading = 1000;
    EXPECT_EQ(drawsAfterStart(), first);
}

// --- the crib reveal ---

struct RevealCase {
    const char* name;
    std::string bytes;
    std::string crib;
};

class Reveals : public Rules, public ::testing::WithParamInterface<RevealCase> {};

TEST_P(Reveals, StopTheTimerAndShowTheCrib)
{
    dir.write("q.txt", GetParam().bytes);
    window.items = {"q.txt"};
    window.current = 0;
    window.position = 10;
    start();
    drill.FileListBox1DblClick();
    drill.Timer1Timer();
    drill.Timer1Timer();
    window.memo2 = "leftover";
    drill.Button2Click();
    EXPECT_FALSE(window.timerOn);
    EXPECT_EQ(window.captions[Caption::Label8], "9");
    EXPECT_EQ(window.memo2, GetParam().crib);
    // A second reveal shows the same crib once more.
    drill.Button2Click();
    EXPECT_EQ(window.memo2, GetParam().crib);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Reveals,
    ::testing::Values(RevealCase{"normal", "task\r\nb\r\nc", "b\nc\n"},
                      RevealCase{"one_line_gives_empty_pane", "task\r\n", ""},
                      RevealCase{"ctrlZ_hides_the_rest", "task\r\nb\r\n\032c\r\n", "b\n"},
                      RevealCase{"empty_last_line", "task\r\nb\r\n\r\n", "b\n\n"},
                      RevealCase{"cp1250_crib", "task\r\n\xe1\r\nutf8 \xc3\xa1", "\xc3\xa1\nutf8 \xc3\xa1\n"},
                      RevealCase{"linux_file", "task\nb\nc\n", "b\nc\n"},
                      // Only the file's first line can open with the mark.
                      RevealCase{"a_mark_opening_a_crib_line_stays",
                                 "\xef\xbb\xbftask\r\n\xef\xbb\xbf"
                                 "b",
                                 "\xef\xbb\xbf"
                                 "b\n"},
                      // Line breaks kept inside a line would break the pane's line.
                      RevealCase{"inner_Lf_of_a_windows_file_is_a_blank", "task\r\nb\nc\r\n\nd", "b c\n d\n"},
                      RevealCase{"inner_Cr_of_a_linux_file_is_a_blank", "task\nb\rc\n\rd\r", "b c\n d \n"},
                      RevealCase{"utf16_crib_inner_Lf_is_a_blank", "\xff\xfet\0\r\0\n\0\xe1\0\n\0b\0\r\0c\0"s,
                                 "\xc3\xa1 b\nc\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rules, RevealBeforeTheFirstQuestionIsIoError6)
{
    start();
    window.timerOn = true;
    EXPECT_EQ(errorOf([&] { drill.Button2Click(); }), "I/O error 6");
    EXPECT_FALSE(window.timerOn);
    EXPECT_EQ(window.memo2, "");
}

TEST_F(Rules, ReadFailureMidCribKeepsTheLinesReadAndTheTimerOff)
{
    drill::Drill failing(
        state, window, [] { return 1u; }, drill::Drill::always([](const std::string&) {
            return std::make_unique<MemorySource>("task\r\none\r\ntwo\r\nthree\r\n", ReadLimits{.failAfter = 13});
        }));
    failing.FormActivate();
    state.QuestionFileName = "q.txt";
    window.timerOn = true;
    // Nothing told but the error.
    EXPECT_EQ(told([&] { failing.Button2Click(); }), "- (I/O error 5)");
    EXPECT_FALSE(window.timerOn);
    EXPECT_EQ(window.memo2, "one\n");
}

// --- judging ---

struct JudgingCase {
    const char* name;
    std::vector<Answer> answers;
    std::string yes, no, percent;
};

class Judging : public Rules, public ::testing::WithParamInterface<JudgingCase> {};

TEST_P(Judging, TalliesAndPercentage)
{
    start();
    for (const Answer a : GetParam().answers) {
        window.answers.push_back(a);
        drill.Button3Click();
    }
    EXPECT_EQ(window.captions[Caption::Label12], GetParam().yes);
    EXPECT_EQ(window.captions[Caption::Label13], GetParam().no);
    EXPECT_EQ(window.captions.count(Caption::Label14) ? window.captions[Caption::Label14] : "(untouched)",
              GetParam().percent);
    EXPECT_EQ(window.confirmations, static_cast<int>(GetParam().answers.size()));
}

constexpr Answer Y = Answer::Yes;
constexpr Answer N = Answer::No;
constexpr Answer C = Answer::Cancel;

INSTANTIATE_TEST_SUITE_P(Table, Judging,
                         ::testing::Values(JudgingCase{"yes_three_times", {Y, Y, Y}, "3", "0", "100"},
                                           JudgingCase{"first_cancel_shows_zeros", {C}, "0", "0", "(untouched)"},
                                           JudgingCase{"cancel_changes_nothing", {Y, C, N, C}, "1", "1", "50"},
                                           JudgingCase{"two_yes_one_no", {Y, N, Y}, "2", "1", "67"},
                                           JudgingCase{"one_yes_two_no", {N, Y, N}, "1", "2", "33"},
                                           JudgingCase{"no_four_times", {N, N, N, N}, "0", "4", "0"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Percentage, RoundsToNearestWithHalfUp)
{
    const struct {
        std::uint64_t yes, no, percent;
    } cases[] = {{1, 0, 100}, {2, 1, 67}, {1, 2, 33},  {1, 7, 13},  {5, 3, 63},    {0, 4, 0},
                 {1, 1, 50},  {1, 3, 25}, {1, 199, 1}, {1, 200, 0}, {199, 1, 100}, {1, 399, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(drill::roundedPercentage(c.yes, c.yes + c.no), c.percent) << c.yes << "/" << c.no;
}

TEST_F(Rules, TalliesDoNotWrapPast65535)
{
    start();
    state.YesCount = 65535;
    state.NoCount = 65535;
    window.answers = {Y};
    drill.Button3Click();
    EXPECT_EQ(window.captions[Caption::Label12], "65536");
    EXPECT_EQ(window.captions[Caption::Label14], "50");
}

TEST_F(Rules, JudgingTouchesNeitherTimerNorQuestion)
{
    dir.write("q.txt", "task");
    start();
    drill.feltesz("q.txt");
    window.changes.clear();
    window.answers = {Y};
    drill.Button3Click();
    EXPECT_TRUE(window.timerOn);
    EXPECT_EQ(
        window.changes,
        (std::vector<std::string>{"caption Label12 1", "caption Label13 0", "caption Label14 100", "announce tally"}));
}

} // namespace

// --- reads that take their time ---

// A drill whose reads finish when the test runs them, on a file whose
// bytes the test chooses.
class SlowReads : public Rules {
protected:
    DrivenReads reads;
    std::string bytes = "Task\r\none\r\ntwo\r\n";
    ReadLimits limits;
    drill::Drill slow{state, window, [] { return 1u; },
                      drill::Drill::always([this](const std::string& name) -> std::unique_ptr<drill::ByteSource> {
                          if (name.empty())
                              throw drill::InOutError::invalidHandle();
                          return std::make_unique<MemorySource>(bytes, limits);
                      }),
                      &reads};

    void startSlow()
    {
        window.items = {"a.txt", "b.txt"};
        window.current = 1;
        slow.FormActivate();
        window.changes.clear();
    }

    // Every click that would read or judge, while a read is pending.
    void clickEverythingThatReads()
    {
        slow.Button1Click();
        slow.FileListBox1DblClick();
        slow.Button2Click();
        slow.Button3Click();
    }
};

TEST_F(SlowReads, PosingShowsNothingUntilTheTaskIsThereThenAllOfItInOrder)
{
    startSlow();
    slow.FileListBox1DblClick();
    EXPECT_EQ(state.QuestionFileName, "b.txt");
    EXPECT_TRUE(window.changes.empty());
    ASSERT_TRUE(reads.pending());
    reads.run();
    EXPECT_EQ(window.changes,
              (std::vector<std::string>{"task Task", "clear Memo1", "clear Memo2", "caption Label15 b.txt", "timer on",
                                        "announce task"}));
    EXPECT_FALSE(reads.pending());
}

TEST_F(SlowReads, ClicksThatReadOrJudgeAreDroppedWhileAReadIsPending)
{
    startSlow();
    window.answers = {Answer::Yes};
    slow.Button1Click();
    const std::string posed = state.QuestionFileName;
    clickEverythingThatReads();
    // The countdown, the scroll bar and the answer pane go on meanwhile.
    window.position = 7;
    slow.ScrollBar1Change();
    slow.Timer1Timer();
    EXPECT_EQ(reads.started, 1);
    EXPECT_EQ(window.confirmations, 0);
    EXPECT_EQ(state.QuestionFileName, posed);
    EXPECT_EQ(window.changes,
              (std::vector<std::string>{"caption Label6 7", "timer off", "colour Label8 red", "caption Label8 0",
                                        "announce time up", "ask for attention"}));
    reads.run();
    // Nothing queued: the dropped clicks left nothing to run afterwards.
    EXPECT_FALSE(reads.pending());
    EXPECT_EQ(reads.started, 1);
    EXPECT_EQ(window.confirmations, 0);
    EXPECT_EQ(state.SecondsLeft, 7);
    // Once it is done, the next click is taken.
    slow.Button3Click();
    EXPECT_EQ(window.confirmations, 1);
}

TEST_F(SlowReads, RevealStopsTheClockAtTheClickAndShowsTheCribWhenRead)
{
    startSlow();
    slow.FileListBox1DblClick();
    reads.run();
    window.changes.clear();
    slow.Button2Click();
    EXPECT_EQ(window.changes, (std::vector<std::string>{"timer off", "clear Memo2"}));
    EXPECT_FALSE(window.timerOn);
    reads.run();
    EXPECT_EQ(window.memo2, "one\ntwo\n");
    EXPECT_EQ(window.changes.back(), "announce crib");
}

TEST_F(SlowReads, ErrorsComeAtTheStepThatFailsOnceTheReadIsDone)
{
    startSlow();
    // Posing: nothing touched but the name, the error when the read ends.
    limits.failAfter = 2;
    slow.FileListBox1DblClick();
    EXPECT_EQ(told([&] { reads.run(); }), "- (I/O error 5)");
    EXPECT_TRUE(window.changes.empty());
    EXPECT_EQ(state.QuestionFileName, "b.txt");
    EXPECT_EQ(window.task, "");
    // A reveal failing after its first line: that line, then the error.
    limits.failAfter = 11;
    window.timerOn = true;
    slow.Button2Click();
    EXPECT_FALSE(window.timerOn);
    EXPECT_EQ(window.memo2, "");
    EXPECT_EQ(told([&] { reads.run(); }), "- (I/O error 5)");
    EXPECT_EQ(window.memo2, "one\n");
    EXPECT_FALSE(reads.pending());
}

TEST_F(SlowReads, APoseThatNeverEndsLeavesTheRunningCountdownAlone)
{
    startSlow();
    window.position = 2;
    slow.Button1Click();
    reads.run();
    window.changes.clear();
    slow.FileListBox1DblClick();
    // It never returns: the last question's countdown runs out, and every
    // click that reads or judges is dropped for as long as it waits.
    for (int tick = 0; tick < 3; ++tick) {
        clickEverythingThatReads();
        slow.Timer1Timer();
    }
    EXPECT_TRUE(reads.pending());
    EXPECT_EQ(reads.started, 2);
    EXPECT_EQ(window.confirmations, 0);
    EXPECT_EQ(window.changes,
              (std::vector<std::string>{"colour Label8 btnface", "caption Label8 2", "colour Label8 btnface",
                                        "caption Label8 1", "timer off", "colour Label8 red", "caption Label8 0",
                                        "announce time up", "ask for attention"}));
}

TEST_F(SlowReads, WhatIsTypedAfterThePosesClickIsInTheNewPaneAndAFailedReadKeepsAll)
{
    startSlow();
    window.memo1 = "before ";
    slow.FileListBox1DblClick();
    window.type("after");
    window.type(" click");
    reads.run();
    EXPECT_EQ(window.memo1, "after click");
    EXPECT_EQ(window.changes.back(), "announce task");
    // A read that fails leaves the pane as typed, both parts of it.
    window.memo1 = "before ";
    limits.failAfter = 2;
    slow.Button1Click();
    window.type("after");
    EXPECT_EQ(told([&] { reads.run(); }), "- (I/O error 5)");
    EXPECT_EQ(window.memo1, "before after");
    // Nothing is kept past the read.
    window.type(" later");
    EXPECT_EQ(window.kept, "");
}

TEST_F(SlowReads, APoseLeftLeavesTheDrillAsBeforeItsClickAndItsLateTaskChangesNothing)
{
    startSlow();
    slow.FileListBox1DblClick();
    reads.run();
    state.YesCount = 3;
    window.items = {"c.txt"};
    window.memo1 = "answer ";
    window.changes.clear();
    slow.Button1Click();
    EXPECT_EQ(state.QuestionFileName, "c.txt");
    window.type("more");
    slow.leaveRead();
    EXPECT_FALSE(reads.pending());
    EXPECT_EQ(state.QuestionFileName, "b.txt");
    EXPECT_EQ(window.memo1, "answer more");
    EXPECT_EQ(state.YesCount, 3u);
    EXPECT_TRUE(window.changes.empty());
    // Its read returns late, to nobody.
    bytes = "Late task\r\nlate crib\r\n";
    reads.run();
    EXPECT_TRUE(window.changes.empty());
    EXPECT_EQ(window.task, "Task");
    // The task still shown is the one a reveal reads, and Esc with nothing
    // pending does nothing.
    slow.leaveRead();
    slow.Button2Click();
    EXPECT_EQ(state.QuestionFileName, "b.txt");
    reads.run();
    EXPECT_EQ(window.memo2, "late crib\n");
}

TEST_F(SlowReads, ARevealLeftStandsAsAFailedOneWithoutABox)
{
    startSlow();
    slow.FileListBox1DblClick();
    reads.run();
    slow.Button2Click();
    EXPECT_EQ(told([&] { slow.leaveRead(); }), "-");
    EXPECT_FALSE(window.timerOn);
    EXPECT_EQ(window.memo2, "");
    window.changes.clear();
    reads.run();
    EXPECT_TRUE(window.changes.empty());
    EXPECT_EQ(window.memo2, "");
    // And the drill goes on: judging is taken again.
    slow.Button3Click();
    EXPECT_EQ(window.confirmations, 1);
}

TEST_F(SlowReads, OnlyThePendingReadsFinishRunsAndASecondStartIsRefused)
{
    startSlow();
    slow.FileListBox1DblClick();
    // feltesz is public: called while a read is pending, it is refused too.
    slow.feltesz("a.txt");
    EXPECT_FALSE(reads.start([] {}, [](std::exception_ptr) { FAIL() << "a refused read's finish ran"; }));
    EXPECT_EQ(reads.started, 1);
    slow.leaveRead();
    bytes = "Second\r\n";
    slow.feltesz("a.txt");
    EXPECT_EQ(reads.started, 2);
    // The first read returns after the second has started: stale.
    reads.runOldest();
    EXPECT_TRUE(reads.pending());
    EXPECT_TRUE(window.changes.empty());
    reads.run();
    EXPECT_EQ(window.task, "Second");
    EXPECT_EQ(window.captions[Caption::Label15], "a.txt");
}

TEST_F(SlowReads, PastTheReadsLeftBehindAPoseOrRevealFailsWithoutANewRead)
{
    startSlow();
    for (std::size_t i = 0; i < drill::Reads::kMostLeftBehind; ++i) {
        slow.Button1Click();
        slow.leaveRead();
    }
    const int started = reads.started;
    EXPECT_EQ(told([&] { slow.FileListBox1DblClick(); }), "- (Too many open files)");
    EXPECT_EQ(state.QuestionFileName, "b.txt");
    window.timerOn = true;
    EXPECT_EQ(told([&] { slow.Button2Click(); }), "- (Too many open files)");
    EXPECT_FALSE(window.timerOn);
    EXPECT_EQ(reads.started, started);
    EXPECT_FALSE(reads.pending());
    // One of them returns at last: there is room for one more.
    reads.runOldest();
    slow.FileListBox1DblClick();
    EXPECT_EQ(reads.started, started + 1);
    reads.run();
    EXPECT_EQ(window.task, "Task");
}

// --- the folder's listings ---

// A drill whose start's names come when the test gives them, and whose
// followed folder, the test's own, is listed when the test runs it.
class FolderListings : public Rules {
protected:
    DrivenReads reads;
    DrivenReads followReads;
    std::promise<std::vector<std::string>> names;
    drill::Drill listing{state,
                         window,
                         [] { return 1u; },
                         drill::Drill::always([](const std::string& name) -> std::unique_ptr<drill::ByteSource> {
                             return std::make_unique<MemorySource>("Task of " + name + "\r\n");
                         }),
                         &reads,
                         names.get_future()};

    // Followed with no watch: listed at the start's names and when the
    // learner comes back.
    void follow()
    {
        listing.listings().follow({.folder = drill::HeldFolder::working(),
                                   .watch = nullptr,
                                   .order = std::make_shared<const drill::FileNameOrder>("C"),
                                   .reads = &followReads,
                                   .wakeIn = [](drill::Listings::Clock::duration) {}});
    }
};

TEST_F(FolderListings, TheStartsNamesFillTheListOnceSayingNothing)
{
    int heard = 0;
    listing.listings().whenListed([&heard] { ++heard; });
    listing.listFolder();
    EXPECT_TRUE(listing.reading());
    EXPECT_TRUE(listing.listings().pending());
    EXPECT_EQ(heard, 0);
    names.set_value({"a.txt", "b.txt"});
    EXPECT_EQ(told([&] { reads.run(); }), "-");
    EXPECT_EQ(window.changes, std::vector<std::string>{"fill list a.txt b.txt"});
    EXPECT_EQ(window.items, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(listing.listings().listed());
    EXPECT_FALSE(listing.reading());
    EXPECT_FALSE(listing.listings().pending());
    EXPECT_EQ(heard, 1);
    // Filled once and never again; a hook asked for later runs at once.
    listing.listFolder();
    EXPECT_EQ(reads.started, 1);
    listing.listings().whenListed([&heard] { ++heard; });
    EXPECT_EQ(heard, 2);
}

TEST_F(FolderListings, APoseWaitsForTheStartsNamesWhichEscDoesNotLeave)
{
    listing.listFolder();
    // Drill start comes before the names do.
    listing.FormActivate();
    window.changes.clear();
    // An empty list would fail the pose; the click is dropped instead.
    EXPECT_EQ(told([&] {
                  listing.Button1Click();
                  listing.FileListBox1DblClick();
              }),
              "-");
    listing.leaveRead();
    EXPECT_TRUE(listing.reading());
    EXPECT_EQ(reads.started, 1);
    EXPECT_EQ(reads.leftBehind(), 0u);
    EXPECT_EQ(state.QuestionFileName, "");
    EXPECT_TRUE(window.changes.empty());
    names.set_value({"a.txt"});
    reads.run();
    listing.Button1Click();
    reads.run();
    EXPECT_EQ(window.task, "Task of a.txt");
}

TEST_F(FolderListings, AFailedStartListingGoesToTheErrorBoxWithTheListEmpty)
{
    bool heard = false;
    listing.listings().whenListed([&heard] { heard = true; });
    listing.listFolder();
    names.set_exception(std::make_exception_ptr(drill::FolderError(ENOENT)));
    EXPECT_EQ(told([&] { reads.run(); }), "- (File not found)");
    EXPECT_TRUE(window.changes.empty());
    EXPECT_TRUE(window.items.empty());
    EXPECT_TRUE(heard);
    EXPECT_TRUE(listing.listings().listed());
    EXPECT_FALSE(listing.reading());
}

TEST_F(FolderListings, AFollowedListingHoldsNoPoseAndWhatComesMeanwhileWaitsForIt)
{
    dir.write("a.txt", "x");
    follow();
    listing.listFolder();
    names.set_value({"a.txt"});
    reads.run();
    // The followed folder's first listing, which hangs.
    ASSERT_EQ(followReads.started, 1);
    EXPECT_TRUE(listing.listings().pending());
    EXPECT_FALSE(listing.reading());
    listing.Button1Click();
    reads.run();
    EXPECT_EQ(window.task, "Task of a.txt");
    // Not the learner's to leave, and the learner's return waits for it.
    listing.leaveRead();
    listing.listings().cameBack();
    EXPECT_EQ(followReads.started, 1);
    EXPECT_EQ(followReads.leftBehind(), 0u);
    followReads.run();
    // In, with nothing changed: the return's listing follows at once.
    ASSERT_EQ(followReads.started, 2);
    dir.write("b.txt", "x");
    window.holdRows = true;
    EXPECT_EQ(told([&] { followReads.run(); }), "-");
    EXPECT_EQ(window.changes, std::vector<std::string>{"insert at 1 b.txt"});
    // Pending until its rows are all in: another return waits for them.
    EXPECT_TRUE(listing.listings().pending());
    listing.listings().cameBack();
    EXPECT_EQ(followReads.started, 2);
    window.rowsIn();
    EXPECT_EQ(followReads.started, 3);
    EXPECT_EQ(reads.started, 2);
    // The list's names are those the drill poses from.
    window.current = 1;
    listing.FileListBox1DblClick();
    reads.run();
    EXPECT_EQ(window.task, "Task of b.txt");
}

// --- how much a reveal shows ---

// A task line, then the pattern again and again.
class EndlessFile : public drill::ByteSource {
public:
    explicit EndlessFile(std::string pattern) : pattern_(std::move(pattern)) {}
    std::size_t read(char* buffer, std::size_t size) override
    {
        std::size_t n = 0;
        for (; n < size && given_ < kTask.size(); ++n)
            buffer[n] = kTask[given_++];
        for (; n < size; ++n)
            buffer[n] = pattern_[(given_++ - kTask.size()) % pattern_.size()];
        return n;
    }

private:
    static constexpr std::string_view kTask = "t\r\n";
    std::string pattern_;
    std::size_t given_ = 0;
};

struct EndlessCase {
    const char* name;
    std::string pattern;
    std::size_t lines;
    std::size_t bytes;
};

class EndlessCribs : public Rules, public ::testing::WithParamInterface<EndlessCase> {};

// By lines, by bytes within one line, and by bytes in a file of lines,
// which ends at the last whole line. The bytes count from the file's start: 3 are the
// task's, and each line of the file shows with its line end as '\n'.
TEST_P(EndlessCribs, EndWithTheProgramsOwnLine)
{
    drill::Drill endless(
        state, window, [] { return 1u; },
        drill::Drill::always([](const std::string&) { return std::make_unique<EndlessFile>(GetParam().pattern); }));
    endless.FormActivate();
    state.QuestionFileName = "endless.txt";
    endless.Button2Click();
    const std::string last = std::string(drill::kRestNotShown) + "\n";
    ASSERT_TRUE(window.memo2.ends_with(last));
    const std::size_t lines = static_cast<std::size_t>(std::count(window.memo2.begin(), window.memo2.end(), '\n'));
    EXPECT_EQ(lines - 1, GetParam().lines);
    EXPECT_EQ(window.memo2.size() - last.size(), GetParam().bytes);
}

constexpr std::size_t kCapBytes = 32 * 1024 * 1024;
// One line of the file up to the cap, as the pane's lines of the longest.
constexpr std::size_t kCapPieces = (kCapBytes - 3 + drill::kLongestCribLine - 1) / drill::kLongestCribLine;

INSTANTIATE_TEST_SUITE_P(Table, EndlessCribs,
                         ::testing::Values(EndlessCase{"empty_lines", "\r\n", 1000000, 1000000},
                                           EndlessCase{"one_line", "x", kCapPieces, kCapBytes - 3 + kCapPieces},
                                           // The task's 3 bytes leave no room for the last whole line.
                                           EndlessCase{"long_lines", std::string(1023, 'y') + "\r",
                                                       kCapBytes / 1024 - 1, kCapBytes - 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Rules, ACribWithinTheLimitsHasNoLineOfTheProgramsOwn)
{
    dir.write("q.txt", "task\r\n" + std::string(1000, 'x') + "\r\nlast");
    start();
    state.QuestionFileName = "q.txt";
    drill.Button2Click();
    EXPECT_EQ(window.memo2, std::string(1000, 'x') + "\nlast\n");
}

// A folder held by its descriptor, not the working one, as the program
// holds the learner's.
class FolderReads : public ::testing::Test {
protected:
    TempDir elsewhere;
    std::filesystem::path questions = elsewhere.path() / "kerdesek";
    std::shared_ptr<drill::QuestionFolder> folder = std::make_shared<drill::QuestionFolder>();
    drill::DrillState state;
    FakeWindow window;
    DrivenReads reads;
    drill::Drill drill{state, window, [] { return 1u; }, drill::Drill::openerIn(folder), &reads};

    void SetUp() override
    {
        std::filesystem::create_directory(questions);
        std::ofstream(questions / "q.txt", std::ios::binary) << "Held folder's task\r\ncrib\r\n";
        // The working folder has a file of the same name, which no read may open.
        elsewhere.write("q.txt", "Working folder's task\r\n");
        folder->hold(drill::Descriptor(::open(questions.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
        ASSERT_GE(folder->held(), 0);
        window.items = {"q.txt"};
        window.current = 0;
        drill.FormActivate();
    }
};

TEST_F(FolderReads, EveryReadOpensInTheFolderWithADescriptorOfItsOwn)
{
    const int before = openDescriptorCount();
    drill.Button1Click();
    EXPECT_EQ(openDescriptorCount(), before + 1) << "the pending pose's own";
    reads.run();
    EXPECT_EQ(window.task, "Held folder's task");
    EXPECT_EQ(openDescriptorCount(), before);
    drill.Button2Click();
    EXPECT_EQ(openDescriptorCount(), before + 1) << "the pending reveal's own";
    reads.run();
    EXPECT_EQ(window.memo2, "crib\n");
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST_F(FolderReads, AFolderClosedWhileAReadIsPendingLeavesThatReadItsOwn)
{
    drill.FileListBox1DblClick();
    // The folder's number closed and taken at once by another folder's
    // descriptor: a read that used the number would open the file there.
    const int number = folder->held();
    folder->close();
    const int reused = ::open(elsewhere.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(reused, number);
    reads.run();
    EXPECT_EQ(window.task, "Held folder's task");
    ::close(reused);
    // A read begun now has no folder to open in.
    try {
        drill.FileListBox1DblClick();
        ADD_FAILURE() << "posed without a folder";
    } catch (const drill::Error& e) {
        EXPECT_STREQ(e.what(), "I/O error 9");
    }
    EXPECT_EQ(reads.started, 1);
}
