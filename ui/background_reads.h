// The window's side of the drill's launcher (drill::Launcher): a read's
// finish comes back to the event loop by a queued call to this object, and
// a read pending for kSlow turns the pointer busy and sends slow().
//
// A read that lands within a moment (kGrace) finishes inside start(), as
// if it had run on the event loop; a longer one finishes later, as an event
// of its own. A thread never waits for another: a read that never returns,
// or that the learner left, is left behind, and the program ends without it.
#pragma once

#include "drill/launch.h"

#include <QObject>

#include <chrono>
#include <functional>

// The launcher is the second base, so that it goes first: its channel is
// closed, under its lock, while this object is still whole for a landing
// thread's queued call.
class BackgroundReads final : public QObject, public drill::Launcher {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSlow{500};

    // Runs a finish that comes as an event of its own, so that what it
    // throws reaches the error box.
    using Guard = std::function<void(const std::function<void()>& step)>;
    // Runs then on the event loop after the time given, counted from the
    // read's start: a single-shot timer, or a test's driven clock.
    using Alarm = std::function<void(std::chrono::milliseconds after, std::function<void()> then)>;

    explicit BackgroundReads(Guard guard, QObject* parent = nullptr);
    ~BackgroundReads() override;

    // Test hook: what tells that a read has become slow.
    void setAlarm(Alarm alarm) { alarm_ = std::move(alarm); }

    // Reads of the drill's own in the background, such as a followed
    // folder's listing: start() never waits, and no pointer turns busy and
    // no slow() is sent however long one takes. Their own instance, so that
    // they hold no click and are none of the learner's reads left behind.
    void makeQuiet()
    {
        setGrace(std::chrono::milliseconds(0));
        alarm_ = [](std::chrono::milliseconds, const std::function<void()>&) {};
    }

Q_SIGNALS:
    // A read has been pending for kSlow.
    void slow();
    // A slow read has ended (its finish has run) or was left.
    void settled();
    // A read has started, or the pending one has ended or was left.
    void pendingChanged(bool pending);

private:
    Q_INVOKABLE void takeLandedReads() { takeLanded(); }

    void begin(Id id, Read read) override;
    void awaitLanding(Id id, std::shared_ptr<drill::Landing> landing) override;
    void finishLate(Id id, std::exception_ptr failure) override;
    void goneOn(Id id) override;
    void ended() override;
    void becameSlow(Id id);

    Guard guard_;
    Alarm alarm_;
    bool busyCursor_ = false;
};
