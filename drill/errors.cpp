#include "drill/errors.h"

#include <cerrno>

namespace drill {
namespace {

// Old question-file readers' own code for a handle with nothing behind it.
// It is no errno value (errno 6 is ENXIO on Linux, which a refused FIFO
// gives), so it does not go through the errno table.
constexpr const char* kInvalidHandleText = "I/O error 6";

} // namespace

std::string ioErrorText(int errnoValue)
{
    switch (errnoValue) {
    case ENOENT:
        return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
        return "Invalid filename";
    case EMFILE:
    case ENFILE:
        return "Too many open files";
    case EACCES:
    case EPERM:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(errnoValue);
    }
}

InOutError::InOutError(int errnoValue) : InOutError(ioErrorText(errnoValue)) {}

InOutError::InOutError(std::string text) : Error(std::move(text)) {}

InOutError InOutError::invalidHandle()
{
    return InOutError(kInvalidHandleText);
}

ListIndexError::ListIndexError(long long index) : Error("List index out of bounds (" + std::to_string(index) + ")") {}

std::string withFullStop(std::string_view text)
{
    std::string shown(text);
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > static_cast<unsigned char>('.'))
        shown += '.';
    return shown;
}

} // namespace drill
