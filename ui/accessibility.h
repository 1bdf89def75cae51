// How the window reads through a screen reader: the window as a frame, each
// control by the caption a sighted learner reads beside it, each number with
// what it counts. Qt's own interfaces do the reading; this only ties the
// captions to the controls and supplies the two roles Qt gets wrong here.
#pragma once

#include <QString>

class NumberLabel;
class QLabel;
class QWidget;
struct QMetaObject;

namespace accessibility {

// A caption as it is read out: without its colon, and a unit that follows
// the gap in brackets ("idő:            sec" reads "idő (sec)").
QString spokenCaption(const QString& caption);

// Names a control by the caption beside it.
void nameBy(QLabel* caption, QWidget* control);

// A number shown beside its caption: described and labelled by it.
void describeBy(QLabel* caption, NumberLabel* number);

// Makes Qt read the window, of the class whose meta-object is given, as a
// frame and a QuestionBox as a dialog; installs once, however often it is
// called.
void installInterfaces(const QMetaObject& window);

} // namespace accessibility
