// Reads that run when the test says so: start() only takes them; run()
// does the read, as its thread would, then its finish, as the event loop
// would. A read never run is one that never returns.
#pragma once

#include "drill/reads.h"

#include <deque>
#include <exception>
#include <utility>

class DrivenReads : public drill::Reads {
public:
    // Reads begun: the threads a window would have started.
    int started = 0;

    // The read begun last, with what its finish throws coming out of here,
    // as it reaches the error box. A read that was left returns to nobody.
    void run() { runRead(std::prev(begun_.end())); }
    // The first begun of those not yet run: a read left long ago.
    void runOldest() { runRead(begun_.begin()); }
    bool anyToRun() const { return !begun_.empty(); }

private:
    struct Begun {
        Id id;
        Read read;
    };

    void begin(Id id, Read read) override
    {
        ++started;
        begun_.push_back({id, std::move(read)});
    }

    void runRead(std::deque<Begun>::iterator which)
    {
        Begun begun = std::move(*which);
        begun_.erase(which);
        finished(begun.id, drill::Reads::run(begun.read));
    }

    std::deque<Begun> begun_;
};
