#include "drill/reads.h"

#include "drill/errors.h"

#include <cerrno>
#include <utility>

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

bool Reads::start(Read read, Finish finish, Kind kind)
{
    if (pending())
        return false;
    if (left_.size() >= kMostLeftBehind) {
        finish(std::make_exception_ptr(InOutError(EMFILE)));
        return true;
    }
    const Id id = next_++;
    current_ = Current{.id = id, .kind = kind, .finish = std::move(finish)};
    begin(id, std::move(read));
    return true;
}

void Reads::finished(Id id, std::exception_ptr failure)
{
    if (!isPending(id) || current_->finishing) {
        left_.erase(id);
        return;
    }
    current_->finishing = true;
    const Finish finish = std::exchange(current_->finish, nullptr);
    try {
        finish(failure);
    } catch (...) {
        // The error box comes once the read has ended: no busy pointer over it.
        if (isPending(id) && current_->holds == 0)
            end();
        throw;
    }
    if (isPending(id) && current_->holds == 0)
        end();
}

std::optional<Reads::Kind> Reads::leave()
{
    if (!current_ || current_->finishing || current_->kind == Kind::Listing)
        return std::nullopt;
    const Kind kind = current_->kind;
    left_.insert(current_->id);
    end();
    return kind;
}

std::function<void()> Reads::holdOn()
{
    if (!current_ || !current_->finishing)
        return [] {};
    ++current_->holds;
    return [this, id = current_->id, released = false]() mutable {
        if (released || !isPending(id))
            return;
        released = true;
        if (--current_->holds == 0)
            end();
    };
}

void Reads::end()
{
    current_.reset();
    ended();
}

void ImmediateReads::begin(Id id, Read read)
{
    finished(id, run(read));
}

} // namespace drill
