// What a screen reader is told when the drill shows something new, and
// when. Each text is the caption of the control it appears in, then what
// that control shows, as a sighted learner reads them.
#pragma once

#include <QList>
#include <QString>

class QTextDocument;
class QWidget;
namespace accessibility {
class Notice;
}

namespace notices {

// At most this many characters of a crib are read out: enough for a short
// answer, and not so many that a long one holds the learner up.
constexpr qsizetype kCribHeard = 300;

// The task box's caption and the task it shows.
QString task(const QString& shown);

// The crib pane's caption and the crib's first lines up to kCribHeard
// characters (a longer first line is cut at a blank), then, when more than
// blank lines follow, that the rest is in the pane. Reads no further into
// the pane than the first line past that with something in it, however
// long the crib.
QString crib(const QTextDocument& pane);

// The tallies and the percentage, each after its caption.
QString tally(const QString& yes, const QString& no, const QString& percent);

// What the window tells a screen reader, each kind of news as a notice of
// its own (the window's children, by name), and when: at once while the
// window is active, or else once it is active again.
class Queue {
public:
    explicit Queue(QWidget* window);

    // Said at once, whether the window is active or not.
    void sayTimeUp();
    void tellTask(const QString& shown);
    void tellCrib(const QTextDocument& pane);
    void tellTally(const QString& yes, const QString& no, const QString& percent);
    // A file's read, or the folder's, that takes a while.
    void tellReading(bool listing);
    // The read is over: its notice, if it still waits, would be stale.
    void dropReading();
    // Call as the window becomes active: what waits is said after the
    // reader has told of the window and its focus.
    void windowActivated();

private:
    void tell(accessibility::Notice* notice, const QString& text);
    void announceWaiting();

    QWidget* window_;
    accessibility::Notice* timeUp_;
    accessibility::Notice* task_;
    accessibility::Notice* crib_;
    accessibility::Notice* tally_;
    accessibility::Notice* reading_;
    QList<accessibility::Notice*> waiting_;
};

} // namespace notices
