#include "app/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tudod {

void loadQtTranslations(QCoreApplication& app)
{
    // qt_LANG.qm gathers the catalogues of Qt's modules (Debian's
    // qt6-translations-l10n); the first of the desktop's languages that has
    // one wins.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace tudod
