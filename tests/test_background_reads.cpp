// The window's reads on threads of their own: a quick one finishes inside
// the click, a slow one later as an event, with the busy pointer once it is
// slow, and a read that is still held when the window goes is left behind.
#include "drill/errors.h"
#include "drill/file_list.h"
#include "drill/listings.h"
#include "tests/driven_alarm.h"
#include "tests/fake_window.h"
#include "tests/temp_dir.h"
#include "tests/thread_gate.h"
#include "ui/background_reads.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace {

bool busyPointer()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::BusyCursor;
}

// A read that waits until the test lets it go.
struct HeldRead {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    drill::Reads::Read read(bool fail = false) const
    {
        return [released = released, fail] {
            released.wait();
            if (fail)
                throw drill::InOutError(EIO);
        };
    }
};

// Starts read with a finish that shows its result in steps: the read stays
// pending until release runs.
void startHeld(BackgroundReads& reads, const drill::Reads::Read& read, std::function<void()>& release, int& finished)
{
    reads.start(read, drill::Reads::Fill([&release, &finished](std::exception_ptr, const drill::Reads::Filled& filled) {
                    ++finished;
                    release = [filled] { filled(drill::ReadState::Done); };
                }));
}

// The ways a read goes that every launcher of the window's reads keeps.
enum class Course {
    FinishInsideStart,
    FinishLater,
    Left,
    Held,
    StaleFinish,
    NoThread,
    AheadPastItsDeadline,
};

} // namespace

Q_DECLARE_METATYPE(Course)

class TestBackgroundReads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What each course shows: whether the finish ran before start()
    // returned, whether the read was pending while it was held, and how
    // often the finish ran in the end.
    void theReadsCourses_data()
    {
        QTest::addColumn<Course>("course");
        QTest::addColumn<bool>("insideStart");
        QTest::addColumn<bool>("pendingMeanwhile");
        QTest::addColumn<int>("finishes");
        QTest::newRow("a finish inside start()") << Course::FinishInsideStart << true << false << 1;
        QTest::newRow("a finish later") << Course::FinishLater << false << true << 1;
        QTest::newRow("a read left") << Course::Left << false << false << 0;
        QTest::newRow("a read held") << Course::Held << true << true << 1;
        QTest::newRow("a stale finish") << Course::StaleFinish << false << true << 1;
        QTest::newRow("a read whose thread cannot be had") << Course::NoThread << true << false << 1;
        QTest::newRow("a read-ahead past its deadline") << Course::AheadPastItsDeadline << false << true << 1;
    }
    void theReadsCourses()
    {
        QFETCH(Course, course);
        QFETCH(bool, insideStart);
        QFETCH(bool, pendingMeanwhile);
        QFETCH(int, finishes);
        if ((course == Course::NoThread || course == Course::AheadPastItsDeadline) && !ThreadGate::kCanGate)
            QSKIP("the sanitizer's runtime starts the threads");
        BackgroundReads reads([](const std::function<void()>& step) { step(); });
        reads.setGrace(course == Course::FinishInsideStart ? std::chrono::milliseconds(10000)
                                                           : std::chrono::milliseconds(0));
        HeldRead held;
        int finished = 0;
        bool finishedInsideStart = false;
        bool pending = false;
        const auto count = [&finished](std::exception_ptr) { ++finished; };
        switch (course) {
        case Course::FinishInsideStart:
            reads.start([] {}, count);
            finishedInsideStart = finished == 1;
            pending = reads.pending();
            break;
        case Course::FinishLater:
            reads.start(held.read(), count);
            finishedInsideStart = finished == 1;
            pending = reads.pending();
            held.release.set_value();
            QTRY_VERIFY(!reads.pending());
            break;
        case Course::Left:
            reads.start(held.read(), count, drill::Reads::Kind::Reveal);
            finishedInsideStart = finished == 1;
            QCOMPARE(reads.leave(), drill::Reads::Kind::Reveal);
            pending = reads.pending();
            QCOMPARE(reads.leftBehind(), std::size_t{1});
            held.release.set_value();
            QTRY_COMPARE(reads.leftBehind(), std::size_t{0});
            break;
        case Course::Held: {
            std::function<void()> release;
            reads.setGrace(std::chrono::milliseconds(10000));
            startHeld(reads, [] {}, release, finished);
            finishedInsideStart = finished == 1;
            pending = reads.pending();
            QVERIFY(!reads.start([] {}, count));
            QCOMPARE(reads.leave(), std::nullopt);
            QVERIFY(release != nullptr);
            release();
            QVERIFY(!reads.pending());
            release();
            QVERIFY(!reads.pending());
            break;
        }
        case Course::StaleFinish: {
            HeldRead next;
            int stale = 0;
            reads.start(held.read(), [&stale](std::exception_ptr) { ++stale; }, drill::Reads::Kind::Pose);
            reads.leave();
            reads.start(next.read(), count, drill::Reads::Kind::Pose);
            finishedInsideStart = finished == 1;
            held.release.set_value();
            QTRY_COMPARE(reads.leftBehind(), std::size_t{0});
            pending = reads.pending();
            QCOMPARE(finished, 0);
            next.release.set_value();
            QTRY_VERIFY(!reads.pending());
            QCOMPARE(stale, 0);
            break;
        }
        case Course::NoThread: {
            ThreadGate::get().set(ThreadGate::Mode::Refuse);
            bool read = false;
            reads.start([&read] { read = true; }, count);
            ThreadGate::get().set(ThreadGate::Mode::Open);
            finishedInsideStart = finished == 1 && read;
            pending = reads.pending();
            break;
        }
        case Course::AheadPastItsDeadline: {
            TempDir folder;
            folder.write("b.txt", "task\r\n");
            folder.write("a.txt", "task\r\n");
            ThreadGate::get().set(ThreadGate::Mode::Held);
            const int threadsBefore = ThreadGate::get().startedSoFar();
            drill::FolderReading reading =
                drill::readFolderAhead(drill::workingFolder(), ".", drill::FileNameOrder("C.UTF-8"), nullptr);
            const bool answeredByDeadline =
                reading.names.wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(50))
                == std::future_status::ready;
            FakeWindow window;
            drill::Listings listings(window, reads, std::move(reading.names));
            listings.listAtStart();
            pending = reads.pending() && !answeredByDeadline;
            finishedInsideStart = listings.listed();
            ThreadGate::get().set(ThreadGate::Mode::Open);
            QTRY_VERIFY(listings.listed());
            QVERIFY(!reads.pending());
            QCOMPARE(window.items, (std::vector<std::string>{"a.txt", "b.txt"}));
            // The read-ahead's thread alone: no second one waits on it.
            QCOMPARE(ThreadGate::get().startedSince(threadsBefore), 1);
            finished = 1;
            break;
        }
        }
        QCOMPARE(finishedInsideStart, insideStart);
        QCOMPARE(pending, pendingMeanwhile);
        QCOMPARE(finished, finishes);
        QVERIFY(!reads.pending());
    }

    void aQuickReadFinishesInsideTheClick()
    {
        BackgroundReads reads([](const std::function<void()>& step) { step(); });
        bool finished = false;
        reads.start([] {}, [&finished](std::exception_ptr failure) { finished = failure == nullptr; });
        QVERIFY(finished);
        QVERIFY(!reads.pending());
        QVERIFY(!busyPointer());
    }

    void aSlowReadFinishesLaterAndShowsTheBusyPointerMeanwhile()
    {
        BackgroundReads reads([](const std::function<void()>& step) { step(); });
        QSignalSpy slow(&reads, &BackgroundReads::slow);
        QSignalSpy settled(&reads, &BackgroundReads::settled);
        HeldRead held;
        int finished = 0;
        reads.start(held.read(), [&finished](std::exception_ptr) { ++finished; });
        QVERIFY(reads.pending());
        QCOMPARE(finished, 0);
        QTRY_VERIFY(busyPointer());
        QCOMPARE(slow.count(), 1);
        QCOMPARE(settled.count(), 0);
        held.release.set_value();
        QTRY_VERIFY(!reads.pending());
        QCOMPARE(finished, 1);
        QVERIFY(!busyPointer());
        QCOMPARE(slow.count(), 1);
        QCOMPARE(settled.count(), 1);
    }

    void aLateFailureReachesTheErrorHandler()
    {
        QStringList errors;
        BackgroundReads reads([&errors](const std::function<void()>& step) {
            try {
                step();
            } catch (const std::exception& e) {
                errors << QString::fromUtf8(e.what());
            }
        });
        reads.setGrace(std::chrono::milliseconds(0));
        HeldRead held;
        reads.start(held.read(true), [](std::exception_ptr failure) {
            if (failure)
                std::rethrow_exception(failure);
        });
        held.release.set_value();
        QTRY_VERIFY(!reads.pending());
        QCOMPARE(errors, QStringList{QStringLiteral("I/O error 5")});
    }

    // Neither the busy pointer nor slow() before kSlow, both after it.
    void theBusySignComesOnlyOnceAReadHasTaken500ms_data()
    {
        QTest::addColumn<int>("took");
        QTest::addColumn<bool>("busy");
        QTest::newRow("100 ms") << 100 << false;
        QTest::newRow("499 ms") << 499 << false;
        QTest::newRow("600 ms") << 600 << true;
    }
    void theBusySignComesOnlyOnceAReadHasTaken500ms()
    {
        QFETCH(int, took);
        QFETCH(bool, busy);
        BackgroundReads reads([](const std::function<void()>& step) { step(); });
        DrivenAlarm clock;
        reads.setAlarm(clock.alarm());
        reads.setGrace(std::chrono::milliseconds(0));
        QSignalSpy slow(&reads, &BackgroundReads::slow);
        QSignalSpy settled(&reads, &BackgroundReads::settled);
        HeldRead held;
        reads.start(held.read(), [](std::exception_ptr) {});
        clock.advanceTo(std::chrono::milliseconds(took));
        QCOMPARE(busyPointer(), busy);
        QCOMPARE(slow.count(), busy ? 1 : 0);
        held.release.set_value();
        QTRY_VERIFY(!reads.pending());
        QVERIFY(!busyPointer());
        QCOMPARE(settled.count(), busy ? 1 : 0);
        // Its alarm, if still set, finds it ended.
        clock.advanceTo(std::chrono::milliseconds(1000));
        QVERIFY(!busyPointer());
        QCOMPARE(slow.count(), busy ? 1 : 0);
    }

    void aSecondStartWhileOneIsPendingIsRefused()
    {
        BackgroundReads reads([](const std::function<void()>& step) { step(); });
        reads.setGrace(std::chrono::milliseconds(0));
        HeldRead held;
        int firstFinished = 0;
        QVERIFY(reads.start(held.read(), [&firstFinished](std::exception_ptr) { ++firstFinished; }));
        bool secondRead = false;
        bool secondFinished = false;
        QVERIFY(!reads.start([&secondRead] { secondRead = true; },
                             [&secondFinished](std::exception_ptr) { secondFinished = true; }));
        held.release.set_value();
        QTRY_VERIFY(!reads.pending());
        QCOMPARE(firstFinished, 1);
        QVERIFY(!secondRead);
        QVERIFY(!secondFinished);
    }

    // A read left returns while the next one is pending: its finish is
    // dropped, and the next one's comes only once its own read returns.
    void aLeftReadsLateFinishIsDropped()
    {
        BackgroundReads reads([](const std::function<void()>& step) { step(); });
        reads.setGrace(std::chrono::milliseconds(0));
        QSignalSpy settled(&reads, &BackgroundReads::settled);
        HeldRead first;
        HeldRead second;
        auto crib = std::make_shared<QString>();
        bool firstFinished = false;
        reads.start(
            [read = first.read(), crib] {
                read();
                *crib = QStringLiteral("first");
            },
            [&firstFinished](std::exception_ptr) { firstFinished = true; }, drill::Reads::Kind::Reveal);
        QCOMPARE(reads.leave(), drill::Reads::Kind::Reveal);
        QVERIFY(!reads.pending());
        QCOMPARE(reads.leftBehind(), std::size_t{1});
        QString shown;
        auto secondCrib = std::make_shared<QString>();
        reads.start(
            [read = second.read(), secondCrib] {
                read();
                *secondCrib = QStringLiteral("second");
            },
            [&shown, secondCrib](std::exception_ptr) { shown = *secondCrib; }, drill::Reads::Kind::Reveal);
        first.release.set_value();
        QTRY_COMPARE(reads.leftBehind(), std::size_t{0});
        QVERIFY(!firstFinished);
        QVERIFY(reads.pending());
        QCOMPARE(shown, QString());
        second.release.set_value();
        QTRY_VERIFY(!reads.pending());
        QCOMPARE(shown, QStringLiteral("second"));
    }

    void theWindowsOwnReadsAreNotLeft()
    {
        BackgroundReads reads([](const std::function<void()>& step) { step(); });
        reads.setGrace(std::chrono::milliseconds(0));
        HeldRead held;
        bool finished = false;
        reads.start(held.read(), [&finished](std::exception_ptr) { finished = true; });
        QCOMPARE(reads.leave(), std::nullopt);
        held.release.set_value();
        QTRY_VERIFY(finished);
    }

    // Past the bound, a read is refused with its finish told why, and no
    // thread starts: a read that started would have run by now.
    void pastTheReadsLeftBehindNoThreadStarts()
    {
        QStringList errors;
        BackgroundReads reads([](const std::function<void()>& step) { step(); });
        reads.setGrace(std::chrono::milliseconds(0));
        HeldRead held;
        for (std::size_t i = 0; i < drill::Reads::kMostLeftBehind; ++i) {
            reads.start(held.read(), [](std::exception_ptr) {}, drill::Reads::Kind::Pose);
            reads.leave();
        }
        reads.setGrace(std::chrono::seconds(10));
        bool read = false;
        reads.start([&read] { read = true; },
                    [&errors](std::exception_ptr failure) {
                        try {
                            std::rethrow_exception(failure);
                        } catch (const std::exception& e) {
                            errors << QString::fromUtf8(e.what());
                        }
                    },
                    drill::Reads::Kind::Pose);
        QVERIFY(!read);
        QVERIFY(!reads.pending());
        QCOMPARE(errors, QStringList{QStringLiteral("Too many open files")});
        // Once they return, reads start again.
        held.release.set_value();
        QTRY_COMPARE(reads.leftBehind(), std::size_t{0});
        reads.start([&read] { read = true; }, [](std::exception_ptr) {});
        QVERIFY(read);
    }

    // A finish that shows its result in steps keeps the read pending, and
    // the busy pointer up, until it is all shown.
    void aHeldFinishKeepsTheReadPendingUntilReleased()
    {
        BackgroundReads reads([](const std::function<void()>& step) { step(); });
        DrivenAlarm clock;
        reads.setAlarm(clock.alarm());
        reads.setGrace(std::chrono::milliseconds(0));
        HeldRead held;
        std::function<void()> release;
        reads.start(held.read(), drill::Reads::Fill([&release](std::exception_ptr, const drill::Reads::Filled& filled) {
                        release = [filled] { filled(drill::ReadState::Done); };
                    }),
                    drill::Reads::Kind::Reveal);
        held.release.set_value();
        QTRY_VERIFY(release != nullptr);
        QVERIFY(reads.pending());
        QVERIFY(!reads.start([] {}, [](std::exception_ptr) {}));
        // Nothing to leave: the read is done.
        QCOMPARE(reads.leave(), std::nullopt);
        clock.advanceTo(std::chrono::milliseconds(600));
        QVERIFY(busyPointer());
        release();
        QVERIFY(!reads.pending());
        QVERIFY(!busyPointer());
    }

    void aReadStillHeldWhenTheWindowGoesIsLeftBehind()
    {
        HeldRead held;
        bool finished = false;
        {
            BackgroundReads reads([](const std::function<void()>& step) { step(); });
            reads.setGrace(std::chrono::milliseconds(0));
            reads.start(held.read(), [&finished](std::exception_ptr) { finished = true; });
            QTRY_VERIFY(busyPointer());
        }
        QVERIFY(!busyPointer());
        // It returns with nobody left to tell.
        held.release.set_value();
        QTest::qWait(100);
        QVERIFY(!finished);
    }
};

QTEST_MAIN(TestBackgroundReads)
#include "test_background_reads.moc"
