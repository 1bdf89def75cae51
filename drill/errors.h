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
    InOutError(std::string text, int code);
    int code_;

public:
    int code() const noexcept { return code_; }
};

class ListIndexError : public Error {
public:
    explicit ListIndexError(long long index);
};

// The error text for an errno value.
std::string ioErrorText(int errnoValue);

// The error box's text: a full stop goes after a text whose last byte sorts
// after '.', so "File not found." but "List index out of bounds (0)".
std::string withFullStop(std::string_view text);

} // namespace drill
