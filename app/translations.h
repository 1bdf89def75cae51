// Qt's own texts in the desktop's language: the folder chooser's labels,
// the panes' context menus. The program's texts are its own and stay as
// they are.
#pragma once

class QCoreApplication;

namespace tudod {

// Installs Qt's translations for the desktop's language (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), where the system has them; English stays otherwise.
void loadQtTranslations(QCoreApplication& app);

} // namespace tudod
