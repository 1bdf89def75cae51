#include "drill/reads.h"

namespace drill {

std::exception_ptr Reads::run(const Read& read) noexcept
{
    try {
        read();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void ImmediateReads::start(Read read, Finish finish)
{
    pending_ = true;
    const std::exception_ptr failure = run(read);
    pending_ = false;
    finish(failure);
}

} // namespace drill
