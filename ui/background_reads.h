// The drill's reads on threads of their own, so that a file on a share that
// answers slowly, or never, holds no event of the window's.
//
// A read that is done within a moment (kGrace) finishes inside start(), as
// if it had run on the event loop: on a local disk nothing a learner sees
// changes, not even the order of events. A longer one finishes later, as an
// event of its own; past kSlow the pointer turns busy and slow() is sent.
// A thread never waits for another: a read that never returns is left
// behind, and the program ends without it.
//
// Quiet reads are the drill's own, in the background, such as a followed
// folder's listing: their start never waits and their finish always comes
// as an event of its own, and they turn no pointer busy and send no slow().
// A click is never held by them: they are reads of their own, beside the
// learner's.
#pragma once

#include "drill/reads.h"

#include <QObject>
#include <QTimer>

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

    enum class Kind { Learners, Quiet };

    explicit BackgroundReads(Guard guard, QObject* parent = nullptr) : BackgroundReads(Kind::Learners, guard, parent) {}
    BackgroundReads(Kind kind, Guard guard, QObject* parent = nullptr);
    ~BackgroundReads() override;

    void start(Read read, Finish finish) override;
    bool pending() const override { return finish_ != nullptr; }

    // A test hook: how long start() waits for a read to finish inside it.
    void setGrace(std::chrono::milliseconds grace) { grace_ = grace; }

Q_SIGNALS:
    // A read has been pending for kSlow.
    void slow();
    // A slow read has finished, just before its finish runs.
    void settled();

private:
    struct Job;
    struct Channel;

    void completed();
    void conclude(std::exception_ptr failure);

    Kind kind_;
    Guard guard_;
    std::shared_ptr<Channel> channel_;
    std::shared_ptr<Job> job_;
    Finish finish_;
    QTimer slowTimer_;
    bool busyCursor_ = false;
    std::chrono::milliseconds grace_ = kGrace;
};
