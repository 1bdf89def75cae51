#include "drill/reads.h"

#include "drill/errors.h"
#include "drill/landing.h"

#include <algorithm>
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
    return start(std::move(read),
                 Fill([finish = std::move(finish)](std::exception_ptr failure, const Filled&) { finish(failure); }),
                 kind);
}

bool Reads::start(Read read, Fill fill, Kind kind)
{
    if (pending())
        return false;
    if (!refusedForLeft(fill))
        begin(enter(std::move(fill), kind), std::move(read));
    return true;
}

bool Reads::await(std::shared_ptr<Landing> landing, Fill fill, Kind kind)
{
    if (pending())
        return false;
    if (!refusedForLeft(fill))
        awaitLanding(enter(std::move(fill), kind), std::move(landing));
    return true;
}

void Reads::awaitLanding(Id id, std::shared_ptr<Landing> landing)
{
    begin(id, [landing] {
        landing->wait();
        if (const std::exception_ptr failure = landing->failure())
            std::rethrow_exception(failure);
    });
}

bool Reads::refusedForLeft(const Fill& fill)
{
    if (leftBehind() < kMostLeftBehind)
        return false;
    fill(std::make_exception_ptr(InOutError(EMFILE)), [](ReadState) {});
    return true;
}

Reads::Id Reads::enter(Fill fill, Kind kind)
{
    const Id id = next_++;
    reads_.emplace(id, Entry{.kind = kind, .state = ReadState::Pending, .fill = std::move(fill)});
    current_ = id;
    return id;
}

std::optional<Reads::Kind> Reads::pendingKind() const
{
    if (!current_)
        return std::nullopt;
    return reads_.at(*current_).kind;
}

ReadState Reads::state() const
{
    return current_ ? reads_.at(*current_).state : last_;
}

std::size_t Reads::leftBehind() const
{
    return static_cast<std::size_t>(std::count_if(
        reads_.begin(), reads_.end(), [](const auto& read) { return read.second.state == ReadState::Left; }));
}

void Reads::finished(Id id, std::exception_ptr failure)
{
    const auto read = reads_.find(id);
    if (read == reads_.end())
        return;
    if (read->second.state == ReadState::Left) {
        // It returns to nobody.
        reads_.erase(read);
        return;
    }
    if (read->second.state != ReadState::Pending)
        return;
    read->second.state = ReadState::Filling;
    const Fill fill = std::exchange(read->second.fill, nullptr);
    // Whether the finish has kept a copy of filled, to end the read later:
    // the token's count is this frame's two and one for each copy.
    const auto token = std::make_shared<char>();
    const Filled filled = [this, id, token](ReadState end) {
        this->end(id, end == ReadState::Failed ? ReadState::Failed : ReadState::Done);
    };
    const auto kept = [&token] { return token.use_count() > 2; };
    try {
        fill(failure, filled);
    } catch (...) {
        // The error box comes once the read has ended: no busy pointer over
        // it.
        if (!kept())
            end(id, ReadState::Failed);
        throw;
    }
    if (!kept())
        end(id, failure ? ReadState::Failed : ReadState::Done);
}

std::optional<Reads::Kind> Reads::leave()
{
    if (!current_)
        return std::nullopt;
    Entry& read = reads_.at(*current_);
    if (read.state != ReadState::Pending || read.kind == Kind::Listing)
        return std::nullopt;
    read.state = ReadState::Left;
    read.fill = nullptr;
    current_.reset();
    last_ = ReadState::Left;
    ended();
    return read.kind;
}

void Reads::end(Id id, ReadState end)
{
    // A read left, or ended already, is not ended again.
    if (!isPending(id))
        return;
    reads_.erase(id);
    current_.reset();
    last_ = end;
    ended();
}

void ImmediateReads::begin(Id id, Read read)
{
    finished(id, run(read));
}

} // namespace drill
