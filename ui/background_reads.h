// The drill's reads on threads of their own, so that a file on a share that
// answers slowly, or never, holds no event of the window's.
//
// A read that is done within a moment (kGrace) finishes inside start(), as
// if it had run on the event loop: on a local disk nothing a learner sees
// changes, not even the order of events. A longer one finishes later, as an
// event of its own; once it has been pending for kSlow the pointer turns
// busy and slow() is sent. A thread never waits for another: a read that
// never returns, or that the learner left, is left behind, and the program
// ends without it.
#pragma once

#include "drill/reads.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class BackgroundReads final : public QObject, public drill::Reads {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kGrace{30};
    static constexpr std::chrono::milliseconds kSlow{500};

    // Runs a finish that comes as an event of its own, so that what it
    // throws reaches the error box.
    using Guard = std::function<void(const std::function<void()>& step)>;
    // Runs then on the event loop after the time given, counted from the
    // read's start: a single-shot timer, or a test's driven clock.
    using Alarm = std::function<void(std::chrono::milliseconds after, std::function<void()> then)>;

    explicit BackgroundReads(Guard guard, QObject* parent = nullptr);
    ~BackgroundReads() override;

    // Test hooks: how long start() waits for a read to finish inside it,
    // and what tells that a read has become slow.
    void setGrace(std::chrono::milliseconds grace) { grace_ = grace; }
    void setAlarm(Alarm alarm) { alarm_ = std::move(alarm); }

    // Reads of the drill's own in the background, such as a followed
    // folder's listing: start() never waits, and no pointer turns busy and
    // no slow() is sent however long one takes. Their own instance, so that
    // they hold no click and are none of the learner's reads left behind.
    void makeQuiet()
    {
        grace_ = std::chrono::milliseconds(0);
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
    struct Job;
    struct Channel;

    // Runs the finishes of the reads that have told the channel they are done.
    Q_INVOKABLE void takeCompleted();

    void begin(Id id, Read read) override;
    void ended() override;
    void completed(Job& job, Id id);
    void becameSlow(Id id);

    Guard guard_;
    Alarm alarm_;
    std::shared_ptr<Channel> channel_;
    bool busyCursor_ = false;
    std::chrono::milliseconds grace_ = kGrace;
};
