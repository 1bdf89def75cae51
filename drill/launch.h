// The drill's reads on threads of their own (drill/landing.h), each read's
// finish handed back to the event loop as an event of its own.
#pragma once

#include "drill/landing.h"
#include "drill/reads.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace drill {

// The drill's reads, launched, with their finishes handed to the event loop.
// The loop's side is wake(): called from the landing thread, it has the
// loop call takeLanded() as an event of its own.
class Launcher : public Reads {
public:
    // Asks the loop, from any thread, to call takeLanded(). Called under the
    // launcher's lock, which its destructor takes too: whatever it reaches
    // is there while it runs.
    using Wake = std::function<void()>;

    static constexpr std::chrono::milliseconds kGrace{30};

    explicit Launcher(Wake wake);
    // A read that lands later finds nobody to tell.
    ~Launcher() override;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // How long start() waits for a read to land inside it; 0 for reads that
    // never finish inside it.
    void setGrace(std::chrono::milliseconds grace) { grace_ = grace; }
    std::chrono::milliseconds grace() const { return grace_; }

    // On the loop: the finishes of the reads landed since the last call,
    // each through finishLate().
    void takeLanded();

protected:
    // A read that landed after start() had returned, on the loop; its finish
    // runs here by finished(), as an event of the loop's own.
    virtual void finishLate(Id id, std::exception_ptr failure) { finished(id, failure); }
    // A read has not landed within the grace: it goes on past start().
    virtual void goneOn(Id) {}

    void begin(Id id, Read read) override;
    void awaitLanding(Id id, std::shared_ptr<Landing> landing) override;

private:
    struct Channel;

    std::shared_ptr<Channel> channel_;
    std::chrono::milliseconds grace_ = kGrace;
};

} // namespace drill
