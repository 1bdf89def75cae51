#include "app/messages.h"

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>

namespace tudod {

void setUpMessages(const QByteArray& folder)
{
    // LC_MESSAGES picks the catalogue, LC_CTYPE the characters it is
    // written out in.
    std::setlocale(LC_ALL, "");
    ::bindtextdomain(kTextDomain, folder.constData());
}

QByteArray catalogueFolder(const QByteArray& programFolder)
{
    return programFolder + QByteArrayLiteral("/" TUDOD_LOCALE_FROM_PROGRAM);
}

QByteArray formatted(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    QByteArray text(std::max(length, 0), Qt::Uninitialized);
    std::vsnprintf(text.data(), static_cast<std::size_t>(text.size()) + 1, format, again);
    va_end(again);
    return text;
}

} // namespace tudod
