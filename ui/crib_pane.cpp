#include "ui/crib_pane.h"

#include "drill/text.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

// Qt's word wrapping looks for the end of a word afresh from the start of
// every line it makes, so a run without a breakable blank costs time in the
// square of its length: a megabyte of one run takes minutes to lay out. A
// crib holding a run longer than this is wrapped anywhere; such a run is cut
// mid-run either way, as no line of the pane is that long.
constexpr std::size_t kLongestWordWrapped = 256;

// The most bytes of a crib line, which the drill cuts to so many characters:
// three bytes each at most, as a character of four bytes counts as two.
constexpr std::size_t kLongestLineBytes = 3 * drill::kLongestCribLine;

// Whether the UTF-8 sequence at text[i], of length n, is a blank that Qt
// wraps at: QChar::isSpace() without the no-break ones (U+00A0, U+2007,
// U+202F).
bool isBreakableBlank(std::string_view text, std::size_t i, std::size_t n)
{
    const auto at = [&text, i](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    if (n == 1)
        return at(0) == ' ' || (at(0) >= '\t' && at(0) <= '\r');
    if (n == 2)
        return at(0) == 0xC2 && at(1) == 0x85;
    if (n != 3)
        return false;
    const char32_t c = ((at(0) & 0x0Fu) << 12) | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu);
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200A && c != 0x2007) || c == 0x2028 || c == 0x2029 || c == 0x205F
        || c == 0x3000;
}

// Counted in UTF-16 units, as Qt counts the characters of a word.
bool hasLongUnbrokenRun(std::string_view line)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (i + n > line.size() || isBreakableBlank(line, i, n))
            run = 0;
        else if ((run += n == 4 ? 2 : 1) > kLongestWordWrapped)
            return true;
        i += n;
    }
    return false;
}

// Line by line: a line of no more bytes than that holds no such run, and
// most lines are short, so a crib of megabytes takes a few milliseconds.
bool hasLongUnbrokenLine(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (end > kLongestWordWrapped && hasLongUnbrokenRun(text.substr(0, end)))
            return true;
        text.remove_prefix(std::min(end + 1, text.size()));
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

void CribPane::appendCrib(std::string utf8, std::function<void()> done)
{
    if (filling_)
        endFill();
    // Once for the whole crib: a switch lays the whole pane out again.
    if (hasLongUnbrokenLine(utf8))
        setWordWrapMode(QTextOption::WrapAnywhere);
    rest_ = std::move(utf8);
    at_ = 0;
    done_ = std::move(done);
    filling_ = true;
    ++fill_;
    wasReadOnly_ = isReadOnly();
    setReadOnly(true);
    // The pane keeps no undo of a crib, as setPlainText keeps none.
    document()->setUndoRedoEnabled(false);
    fillStep(true);
}

void CribPane::fillStep(bool first)
{
    QElapsedTimer clock;
    clock.start();
    const std::chrono::milliseconds budget = first ? kFirstStep : kStep;
    const std::size_t stepEnd = at_ + (first ? kFirstStepBytes : kStepBytes);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // One change of the document for the step: after each, the pane lays
    // out its last lines again to set its scroll bar's range.
    end.beginEditBlock();
    while (at_ < rest_.size()) {
        std::size_t size = std::min(kPieceBytes, rest_.size() - at_);
        // To the end of the line that the piece ends in: Qt lays a line out
        // again whenever more is put into it, so each goes in whole, in one
        // insertion. A longer line than a crib has would be cut at a
        // sequence's start.
        if (at_ + size < rest_.size()) {
            const std::size_t from = at_ + size - 1;
            const void* lineEnd =
                std::memchr(rest_.data() + from, '\n', std::min(kLongestLineBytes + 1, rest_.size() - from));
            if (lineEnd != nullptr) {
                size = static_cast<std::size_t>(static_cast<const char*>(lineEnd) - rest_.data()) + 1 - at_;
            } else {
                while (size > 1 && (static_cast<unsigned char>(rest_[at_ + size]) & 0xC0u) == 0x80u)
                    --size;
            }
        }
        end.insertText(QString::fromUtf8(rest_.data() + at_, static_cast<qsizetype>(size)));
        at_ += size;
        if (at_ >= stepEnd || (!later_ && clock.elapsed() >= budget.count()))
            break;
    }
    end.endEditBlock();
    if (at_ < rest_.size()) {
        // The crib's start on screen now: the next step would otherwise
        // come before the pane's repaint.
        if (first)
            viewport()->repaint();
        auto next = [this, fill = fill_] {
            if (filling_ && fill == fill_)
                fillStep(false);
        };
        if (later_)
            later_(std::move(next));
        else
            QTimer::singleShot(0, this, std::move(next));
        return;
    }
    std::function<void()> done = std::exchange(done_, nullptr);
    endFill();
    if (done)
        done();
}

void CribPane::cutFill(std::string_view lastLine)
{
    if (!filling_)
        return;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    // A fill stops at a line's end but within a line longer than a crib has.
    if (document()->lastBlock().length() > 1)
        end.insertText(QStringLiteral("\n"));
    end.insertText(QString::fromUtf8(lastLine.data(), static_cast<qsizetype>(lastLine.size())) + QLatin1Char('\n'));
    std::function<void()> done = std::exchange(done_, nullptr);
    endFill();
    if (done)
        done();
}

void CribPane::endFill()
{
    filling_ = false;
    done_ = nullptr;
    rest_ = std::string();
    at_ = 0;
    setReadOnly(wasReadOnly_);
    document()->setUndoRedoEnabled(true);
}
