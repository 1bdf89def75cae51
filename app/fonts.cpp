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
        // for, but lies outside fontconfig's folders. The window asks for it
        // only where it is loaded (ui/window_font.h).
        QFontDatabase::addApplicationFont(QFile::decodeName(msSansSerifFile));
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
