// Reads that run when the test says so: start() only takes them; run()
// does the read, as its thread would, then its finish, as the event loop
// would. A read never run is one that never returns.
#pragma once

#include "drill/reads.h"

#include <exception>
#include <utility>

class DrivenReads : public drill::Reads {
public:
    int started = 0;

    void start(Read read, Finish finish) override
    {
        ++started;
        read_ = std::move(read);
        finish_ = std::move(finish);
    }
    bool pending() const override { return static_cast<bool>(finish_); }

    // What the finish throws comes out of here, as it reaches the error box.
    void run()
    {
        const std::exception_ptr failure = drill::Reads::run(std::exchange(read_, nullptr));
        std::exchange(finish_, nullptr)(failure);
    }

private:
    Read read_;
    Finish finish_;
};
