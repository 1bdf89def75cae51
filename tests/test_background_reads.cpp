// The window's reads on threads of their own: a quick one finishes inside
// the click, a slow one later as an event, with the busy pointer once it is
// slow, and a read that is still held when the window goes is left behind.
#include "drill/errors.h"
#include "tests/driven_alarm.h"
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

} // namespace

class TestBackgroundReads : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        reads.start(
            held.read(), [&reads, &release](std::exception_ptr) { release = reads.holdOn(); },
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
