// Errors the learner sees. Every failure of the drill is one of these; its
// what() is the text of the error box, before the window adds the full stop.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace drill {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failed open or read of a question file.
class InOutError : public Error {
public:
    explicit InOutError(int errnoValue);
    // What old question-file readers reported for a handle with nothing
    // behind it; a reveal before the first question ends with it.
    static InOutError invalidHandle();

private:
    explicit InOutError(std::string text);
};

class ListIndexError : public Error {
public:
    explicit ListIndexError(long long index);
};

// The countdown's timer could not be had from the system.
class TimerError : public Error {
public:
    TimerError() : Error("Not enough timers available") {}
};

// The error text for an errno value.
std::string ioErrorText(int errnoValue);

// The error box's text: a full stop goes after a text whose last byte sorts
// after '.', so "File not found." but "List index out of bounds (0)".
std::string withFullStop(std::string_view text);

} // namespace drill
