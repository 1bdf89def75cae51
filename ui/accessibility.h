// How the window reads through a screen reader: the window as a frame, each
// control by the caption a sighted learner reads beside it, each number with
// what it counts. Qt's own interfaces do the reading; this only ties the
// captions to the controls and supplies the two roles Qt gets wrong here.
#pragma once

#include <QObject>
#include <QString>

class NumberLabel;
class QLabel;
class QWidget;

namespace accessibility {

// A caption as it is read out: without its colon, and a unit that follows
// the gap in brackets ("idő:            sec" reads "idő (sec)").
QString spokenCaption(const QString& caption);

// Names a control by the caption beside it.
void nameBy(QLabel* caption, QWidget* control);

// A number shown beside its caption: described and labelled by it.
void describeBy(QLabel* caption, NumberLabel* number);

// Makes Qt read the window, of the class whose meta-object is given, as a
// frame, a QuestionBox as a dialog and a Notice as a notification; installs
// once, however often it is called. Call it once the QApplication exists: a
// factory installed before loses to the one Qt's application installs for
// its own widgets.
void installInterfaces(const QMetaObject& window);

// A text a screen reader says once, with nothing shown and the focus left
// where it is. Qt 6.8 announces it. Qt 6.4 has no call to announce a text,
// and Orca ignores changes to anything that lacks the focus; what it does
// speak, once, is a notification that appears (HACKING.md, "Platform
// quirks"). Never drawn and no widget, so that it takes no place in the
// window and no step in the reader's review of it.
class Notice : public QObject {
    Q_OBJECT

public:
    Notice(const QString& text, QObject* window);

    QString text() const { return text_; }
    // The text of the next announcement.
    void setText(const QString& text);
    // A screen reader says the text: announced (Qt 6.8), or the notice
    // appears to it (Qt 6.4).
    void announce();

private:
    QString text_;
};

} // namespace accessibility
