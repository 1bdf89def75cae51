#include "ui/crib_pane.h"

#include <QTextCursor>
#include <QTextDocument>

namespace {

// Qt's word wrapping looks for the end of a word afresh from the start of
// every line it makes, so a run without a breakable blank costs time in the
// square of its length: a megabyte of one run takes minutes to lay out. A
// crib holding a run longer than this is wrapped anywhere; such a run is cut
// mid-run either way, as no line of the pane is that long.
constexpr qsizetype kLongestWordWrapped = 256;

bool hasLongUnbrokenRun(const QString& text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c.isSpace() && c.decompositionTag() != QChar::NoBreak)
            run = 0;
        else if (++run > kLongestWordWrapped)
            return true;
    }
    return false;
}

} // namespace

void CribPane::clearCrib()
{
    clear();
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void CribPane::appendCrib(const QString& text)
{
    if (hasLongUnbrokenRun(text))
        setWordWrapMode(QTextOption::WrapAnywhere);
    if (document()->isEmpty()) {
        setPlainText(text);
    } else {
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        end.insertText(text);
    }
}
