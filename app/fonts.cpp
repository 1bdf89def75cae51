#include "app/fonts.h"

#include <QFont>
#include <QStringList>

namespace tudod {

void setUpFonts()
{
    // The window was drawn for fonts that Linux desktops lack; the
    // Liberation fonts have the same metrics, so the captions fit their places.
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("Courier")});
        QFont::insertSubstitutions(QStringLiteral("Courier"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("Courier New")});
        return true;
    }();
    (void)done;
}

} // namespace tudod
