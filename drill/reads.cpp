#include "drill/reads.h"

namespace drill {

void ImmediateReads::start(Read read, Finish finish)
{
    std::exception_ptr failure;
    pending_ = true;
    try {
        read();
    } catch (...) {
        failure = std::current_exception();
    }
    pending_ = false;
    finish(failure);
}

} // namespace drill
