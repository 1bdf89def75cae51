// The window's reads on threads of their own: a quick one finishes inside
// the click, a slow one later as an event, with the busy pointer once it is
// slow, and a read that is still held when the window goes is left behind.
#include "drill/errors.h"
#include "ui/background_reads.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <future>
#include <memory>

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

    // A followed folder's listing: its finish comes as an event of its own,
    // however quick, and a slow one shows no busy pointer and sends no
    // slow().
    void aQuietReadFinishesLaterAndShowsNothing()
    {
        BackgroundReads reads(BackgroundReads::Kind::Quiet, [](const std::function<void()>& step) { step(); });
        QSignalSpy slow(&reads, &BackgroundReads::slow);
        int finished = 0;
        reads.start([] {}, [&finished](std::exception_ptr) { ++finished; });
        QCOMPARE(finished, 0);
        QTRY_COMPARE(finished, 1);
        QVERIFY(!reads.pending());

        HeldRead held;
        reads.start(held.read(), [&finished](std::exception_ptr) { ++finished; });
        QTest::qWait(static_cast<int>(BackgroundReads::kSlow.count()) + 200);
        QVERIFY(reads.pending());
        QVERIFY(!busyPointer());
        QCOMPARE(slow.count(), 0);
        held.release.set_value();
        QTRY_COMPARE(finished, 2);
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
