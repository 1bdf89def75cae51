#include "ui/notices.h"

#include "ui/accessibility.h"
#include "ui/captions.h"

#include <QMetaObject>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace notices {
namespace {

QString afterCaption(const QString& caption, const QString& shown)
{
    return caption + QLatin1Char(' ') + (shown.isEmpty() ? captions::kEmpty : shown);
}

// The line's start of at most length characters, ended at a blank where
// one is near the end, and never within a surrogate pair.
QString lineStart(const QString& line, qsizetype length)
{
    if (line.at(length - 1).isHighSurrogate())
        --length;
    const qsizetype blank = line.lastIndexOf(QLatin1Char(' '), length);
    if (blank > length / 2)
        length = blank;
    return line.left(length).trimmed() + QChar(0x2026);
}

// Stops at the first character that is not white space.
bool isBlank(const QString& line)
{
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSpace(); });
}

accessibility::Notice* makeNotice(QWidget* window, const char* name, const QString& text = QString())
{
    auto* notice = new accessibility::Notice(text, window);
    notice->setObjectName(QLatin1String(name));
    return notice;
}

} // namespace

QString task(const QString& shown)
{
    return afterCaption(captions::kLabel1, shown.trimmed());
}

QString crib(const QTextDocument& pane)
{
    QString start;
    bool full = false;
    bool more = false;
    for (QTextBlock block = pane.firstBlock(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        const qsizetype room = kCribHeard - start.size() - (start.isEmpty() ? 0 : 1);
        if (!full && line.size() > room) {
            full = true;
            if (start.isEmpty() && !isBlank(line)) {
                start = lineStart(line, kCribHeard);
                more = true;
                break;
            }
        }
        // Past what is said, only a line with something to read is a rest:
        // a crib that fits but for its blank lines is said whole.
        if (full) {
            if (!isBlank(line)) {
                more = true;
                break;
            }
            continue;
        }
        if (!start.isEmpty())
            start += QLatin1Char('\n');
        start += line;
    }
    QString heard = afterCaption(captions::kLabel3, start.trimmed());
    if (more)
        heard += QLatin1Char('\n') + captions::kCribRest;
    return heard;
}

QString tally(const QString& yes, const QString& no, const QString& percent)
{
    return captions::kLabel9 + QLatin1Char(' ') + yes + QStringLiteral(", ") + captions::kLabel10 + QLatin1Char(' ')
        + no + QStringLiteral(", ") + captions::kLabel11 + QLatin1Char(' ') + percent;
}

Queue::Queue(QWidget* window)
    : window_(window), timeUp_(makeNotice(window, "TimeUpNotice", captions::kTimeUp)),
      task_(makeNotice(window, "TaskNotice")), crib_(makeNotice(window, "CribNotice")),
      tally_(makeNotice(window, "TallyNotice")), reading_(makeNotice(window, "ReadingNotice"))
{
}

void Queue::sayTimeUp()
{
    timeUp_->announce();
}

void Queue::tellTask(const QString& shown)
{
    tell(task_, task(shown));
}

void Queue::tellCrib(const QTextDocument& pane)
{
    tell(crib_, crib(pane));
}

void Queue::tellTally(const QString& yes, const QString& no, const QString& percent)
{
    tell(tally_, tally(yes, no, percent));
}

void Queue::tellReading(bool listing)
{
    tell(reading_, listing ? captions::kReadingFolder : captions::kReadingFile);
}

void Queue::dropReading()
{
    waiting_.removeAll(reading_);
}

void Queue::windowActivated()
{
    if (!waiting_.isEmpty())
        QMetaObject::invokeMethod(window_, [this] { announceWaiting(); }, Qt::QueuedConnection);
}

void Queue::tell(accessibility::Notice* notice, const QString& text)
{
    notice->setText(text);
    // A reader announces a window that becomes active again, as this one
    // does a moment after the confirm box closes, and its focus, and would
    // cut short a notice said before them.
    if (window_->isActiveWindow())
        notice->announce();
    else
        waiting_.append(notice);
}

void Queue::announceWaiting()
{
    if (!window_->isActiveWindow())
        return;
    const QList<accessibility::Notice*> waiting = std::exchange(waiting_, {});
    for (accessibility::Notice* notice : waiting)
        notice->announce();
}

} // namespace notices
