// The window's texts in one place: the Hungarian captions and the
// platform's English ones, as UTF-16 literals (the build reads its sources
// as UTF-8, whatever the compiler's default).
#pragma once

#include <QString>

namespace captions {

inline const QString kWindow = QStringLiteral(u"Tudod a Vartonit?");
inline const QString kLabel1 = QStringLiteral(u"Feladat:");
inline const QString kLabel2 = QStringLiteral(u"Ide írd a választ:");
inline const QString kLabel3 = QStringLiteral(u"Itt lesz a puska:");
inline const QString kLabel4 = QStringLiteral(u"Filenevek:");
// Twelve blanks: Label6 shows the time limit in the gap.
inline const QString kLabel5 = QStringLiteral(u"Rendellkezésre álló idő:            sec");
inline const QString kLabel7 = QStringLiteral(u"Visszaszámlálás:");
// Said by a screen reader when the countdown reaches its red "0".
inline const QString kTimeUp = QStringLiteral(u"Lejárt az idő");
// Said after the start of a crib that a screen reader does not read whole.
inline const QString kCribRest = QStringLiteral(u"A folytatást a panelen olvashatod.");
// Said once when a file, or the folder, takes a while to read; Esc leaves
// a file's read.
inline const QString kReadingFile = QStringLiteral(u"Olvasom a fájlt… Esc: mégse");
inline const QString kReadingFolder = QStringLiteral(u"Olvasom a mappát…");
// Said for a task or a crib that shows nothing.
inline const QString kEmpty = QStringLiteral(u"üres");
inline const QString kLabel9 = QStringLiteral(u"Igen:");
inline const QString kLabel10 = QStringLiteral(u"Nem:");
inline const QString kLabel11 = QStringLiteral(u"%:");
inline const QString kButton1 = QStringLiteral(u"Új felcsi");
inline const QString kButton2 = QStringLiteral(u"Puskázok");
inline const QString kButton3 = QStringLiteral(u"Megcsináltam");
// The title of the folder chooser that the menu's entry opens first.
inline const QString kChooseFolder = QStringLiteral(u"A kérdések mappája");
// The menu's start, when the chosen folder holds no question file.
inline const QString kNoQuestions =
    QStringLiteral(u"Ebben a mappában nincs kérdésfájl (.txt):\n%1\n\nVálassz egy másik mappát!");
inline const QString kExamplesAt = QStringLiteral(u"Példakérdéseket itt találsz:\n%1");
inline const QString kConfirmQuestion = QStringLiteral(u"Hibátlanul megoldottad?");
// Drilling in rounds: the round's progress after the window's caption, and
// the box at its end.
inline const QString kRoundProgress = QStringLiteral(u"%1 – %2. kör: %3 / %4");
inline const QString kRoundEnd = QStringLiteral(u"Kör vége: %1 / %2 megoldva. A következő körben %3 feladat.");

// The platform's texts stay English, whatever the desktop's language.
inline const QString kConfirmTitle = QStringLiteral(u"Confirm");
inline const QString kYes = QStringLiteral(u"&Yes");
inline const QString kNo = QStringLiteral(u"&No");
inline const QString kCancel = QStringLiteral(u"Cancel");
inline const QString kOk = QStringLiteral(u"OK");

} // namespace captions
