#include "ui/crib_pane.h"

#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Qt's word wrapping looks for the end of a word afresh from the start of
// every line it makes, so a run without a breakable blank costs time in the
// square of its length: a megabyte of one run takes minutes to lay out. A
// crib holding a run longer than this is wrapped anywhere; such a run is cut
// mid-run either way, as no line of the pane is that long.
constexpr qsizetype kLongestWordWrapped = 256;

// One insertion of a fill, in characters, about: a few milliseconds' work.
constexpr qsizetype kPiece = 64 * 1024;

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
    if (filling_)
        endFill();
    clear();
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void CribPane::appendCrib(const QString& text, std::function<void()> done)
{
    if (filling_)
        endFill();
    // Once for the whole crib: a switch lays the whole pane out again.
    if (hasLongUnbrokenRun(text))
        setWordWrapMode(QTextOption::WrapAnywhere);
    rest_ = text;
    at_ = 0;
    done_ = std::move(done);
    filling_ = true;
    ++fill_;
    wasReadOnly_ = isReadOnly();
    setReadOnly(true);
    // The pane has no undo of a crib, as setPlainText keeps none.
    document()->setUndoRedoEnabled(false);
    fillStep();
}

void CribPane::fillStep()
{
    QElapsedTimer clock;
    clock.start();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    while (at_ < rest_.size()) {
        qsizetype size = std::min(kPiece, rest_.size() - at_);
        // To a line's end, where the line's not too long, so that no line
        // is laid out twice.
        if (at_ + size < rest_.size()) {
            const qsizetype lineEnd = rest_.indexOf(QLatin1Char('\n'), at_ + size);
            if (lineEnd >= 0 && lineEnd - (at_ + size) < kPiece)
                size = lineEnd + 1 - at_;
        }
        end.insertText(rest_.sliced(at_, size));
        at_ += size;
        if (clock.elapsed() >= kStep.count())
            break;
    }
    if (at_ < rest_.size()) {
        QTimer::singleShot(0, this, [this, fill = fill_] {
            if (filling_ && fill == fill_)
                fillStep();
        });
        return;
    }
    std::function<void()> done = std::exchange(done_, nullptr);
    endFill();
    if (done)
        done();
}

void CribPane::endFill()
{
    filling_ = false;
    done_ = nullptr;
    rest_.clear();
    at_ = 0;
    setReadOnly(wasReadOnly_);
    document()->setUndoRedoEnabled(true);
}
