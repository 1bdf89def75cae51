// What a screen reader is told when the drill shows something new: the
// caption of the control it appears in, then what that control shows, as a
// sighted learner reads them.
#pragma once

#include <QString>

class QTextDocument;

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

} // namespace notices
