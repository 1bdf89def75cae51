// The reads' named states, the launcher's landings and its hand-over to a
// loop, free of Qt: the window's side is in test_background_reads.
#include "drill/errors.h"
#include "drill/landing.h"
#include "drill/launch.h"
#include "tests/driven_reads.h"
#include "tests/thread_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace {

using drill::ReadState;
using Kind = drill::Reads::Kind;

struct StateCase {
    const char* name;
    Kind kind;
    bool readFails;
    enum class Finish { Returns, Throws, KeepsThenDone, KeepsThenFailed } finish;
    bool leave;
    // Once started, once its read has returned, and once a kept filled ran.
    ReadState started;
    ReadState returned;
    ReadState atEnd;
};

class ReadStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(ReadStates, EachCourseEndsInItsNamedState)
{
    const StateCase& c = GetParam();
    DrivenReads reads;
    drill::Reads::Filled kept;
    reads.start(
        [fails = c.readFails] {
            if (fails)
                throw drill::InOutError(EIO);
        },
        drill::Reads::Fill([&c, &kept](std::exception_ptr, const drill::Reads::Filled& filled) {
            if (c.finish == StateCase::Finish::Throws)
                throw drill::InOutError(EIO);
            if (c.finish != StateCase::Finish::Returns)
                kept = filled;
        }),
        c.kind);
    if (c.leave)
        reads.leave();
    EXPECT_EQ(reads.state(), c.started);
    try {
        reads.run();
    } catch (const drill::Error&) {
        EXPECT_EQ(c.finish, StateCase::Finish::Throws);
    }
    EXPECT_EQ(reads.state(), c.returned);
    if (c.returned == ReadState::Filling) {
        // Filling holds the reads: nothing starts, nothing is left.
        EXPECT_TRUE(reads.pending());
        EXPECT_FALSE(reads.start([] {}, [](std::exception_ptr) {}));
        EXPECT_EQ(reads.leave(), std::nullopt);
        kept(c.finish == StateCase::Finish::KeepsThenFailed ? ReadState::Failed : ReadState::Done);
        // Only the first call counts.
        kept(ReadState::Done);
    }
    EXPECT_EQ(reads.state(), c.atEnd);
    EXPECT_FALSE(reads.pending());
    EXPECT_EQ(reads.leftBehind(), 0u);
    EXPECT_EQ(reads.started, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Courses, ReadStates,
    ::testing::Values(StateCase{"Done", Kind::Pose, false, StateCase::Finish::Returns, false, ReadState::Pending,
                                ReadState::Done, ReadState::Done},
                      StateCase{"ItsReadFailed", Kind::Pose, true, StateCase::Finish::Returns, false,
                                ReadState::Pending, ReadState::Failed, ReadState::Failed},
                      StateCase{"ItsFinishThrew", Kind::Reveal, false, StateCase::Finish::Throws, false,
                                ReadState::Pending, ReadState::Failed, ReadState::Failed},
                      StateCase{"FillingThenDone", Kind::Reveal, false, StateCase::Finish::KeepsThenDone, false,
                                ReadState::Pending, ReadState::Filling, ReadState::Done},
                      StateCase{"FillingThenFailed", Kind::Listing, false, StateCase::Finish::KeepsThenFailed, false,
                                ReadState::Pending, ReadState::Filling, ReadState::Failed},
                      StateCase{"Left", Kind::Reveal, false, StateCase::Finish::Returns, true, ReadState::Left,
                                ReadState::Left, ReadState::Left},
                      StateCase{"AListingIsNotLeft", Kind::Listing, false, StateCase::Finish::Returns, true,
                                ReadState::Pending, ReadState::Done, ReadState::Done}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// A read held by the test, as a share holds one.
struct Held {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    drill::Reads::Read read() const
    {
        return [released = released] { released.wait(); };
    }
};

TEST(Landing, AwaitedPastItsDeadlineItIsHandedOnOnceItLands)
{
    Held held;
    const std::shared_ptr<drill::Landing> landing = drill::launch(held.read());
    EXPECT_FALSE(landing->waitUntil(drill::Landing::Clock::now() + std::chrono::milliseconds(20)));
    std::promise<std::thread::id> toldOn;
    landing->whenLanded([&toldOn] { toldOn.set_value(std::this_thread::get_id()); });
    held.release.set_value();
    // Told on the landing thread, not on this one.
    EXPECT_NE(toldOn.get_future().get(), std::this_thread::get_id());
    EXPECT_TRUE(landing->landed());
    // Once it has landed, at once and here.
    bool toldHere = false;
    landing->whenLanded([&toldHere] { toldHere = true; });
    EXPECT_TRUE(toldHere);
}

TEST(Landing, ItsFailureIsTheWorks)
{
    const std::shared_ptr<drill::Landing> landing = drill::launch([] { throw drill::InOutError(EIO); });
    landing->wait();
    ASSERT_NE(landing->failure(), nullptr);
    EXPECT_THROW(std::rethrow_exception(landing->failure()), drill::InOutError);
}

TEST(Landing, WithNoThreadToBeHadTheWorkRunsHere)
{
    if (!ThreadGate::kCanGate)
        GTEST_SKIP() << "the sanitizer's runtime starts the threads";
    ThreadGate::get().set(ThreadGate::Mode::Refuse);
    std::thread::id ranOn;
    const std::shared_ptr<drill::Landing> landing = drill::launch([&ranOn] { ranOn = std::this_thread::get_id(); });
    ThreadGate::get().set(ThreadGate::Mode::Open);
    EXPECT_TRUE(landing->landed());
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// The launcher's hand-over, with this thread for the loop: a wake asks it to
// take the landed reads.
struct Loop {
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;

    drill::Launcher::Wake wake()
    {
        return [this] {
            const std::lock_guard lock(mutex);
            ++wakes;
            woken.notify_all();
        };
    }
    void waitForWake()
    {
        std::unique_lock lock(mutex);
        woken.wait(lock, [this] { return wakes > 0; });
        wakes = 0;
    }
};

struct GraceCase {
    const char* name;
    std::chrono::milliseconds grace;
    bool held;
    bool insideStart;
};

class LauncherGrace : public ::testing::TestWithParam<GraceCase> {};

TEST_P(LauncherGrace, AReadWithinItFinishesInsideStartAnyOtherOnTheLoop)
{
    const GraceCase& c = GetParam();
    Loop loop;
    drill::Launcher reads(loop.wake());
    reads.setGrace(c.grace);
    Held held;
    int finished = 0;
    ASSERT_TRUE(
        reads.start(c.held ? held.read() : drill::Reads::Read([] {}), [&finished](std::exception_ptr) { ++finished; }));
    EXPECT_EQ(finished, c.insideStart ? 1 : 0);
    EXPECT_EQ(reads.pending(), !c.insideStart);
    held.release.set_value();
    if (!c.insideStart) {
        loop.waitForWake();
        EXPECT_EQ(finished, 0);
        reads.takeLanded();
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(reads.state(), ReadState::Done);
}

INSTANTIATE_TEST_SUITE_P(Reads, LauncherGrace,
                         ::testing::Values(GraceCase{"QuickWithinTheGrace", std::chrono::seconds(10), false, true},
                                           GraceCase{"HeldPastTheGrace", std::chrono::milliseconds(30), true, false},
                                           GraceCase{"NoGrace", std::chrono::milliseconds(0), true, false}),
                         [](const ::testing::TestParamInfo<GraceCase>& info) { return std::string(info.param.name); });

TEST(Launcher, AReadThatLandsAfterTheLauncherWentWakesNobody)
{
    Loop loop;
    Held held;
    bool finished = false;
    std::shared_ptr<drill::Landing> landing;
    {
        drill::Launcher reads(loop.wake());
        landing = drill::launch(held.read());
        reads.setGrace(std::chrono::milliseconds(0));
        reads.await(landing, [&finished](std::exception_ptr, const drill::Reads::Filled&) { finished = true; });
    }
    held.release.set_value();
    landing->wait();
    const std::lock_guard lock(loop.mutex);
    EXPECT_EQ(loop.wakes, 0);
    EXPECT_FALSE(finished);
}

} // namespace
