#include "app/fonts.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace tudod {

void setUpFonts(const char* msSansSerifFile)
{
    static const bool done = [msSansSerifFile] {
        // fonts-wine's "MS Sans Serif" has the metrics the window was drawn
        // for, but lies outside fontconfig's folders. Without it, Liberation
        // Sans (Arial's metrics) stands in, 1 to 6 px wider a caption.
        QFontDatabase::addApplicationFont(QFile::decodeName(msSansSerifFile));
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
        // Liberation Mono has Courier New's metrics.
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("Courier")});
        QFont::insertSubstitutions(QStringLiteral("Courier"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("Courier New")});
        return true;
    }();
    (void)done;
}

} // namespace tudod
