#include "app/messages.h"

#include <clocale>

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

} // namespace tudod
