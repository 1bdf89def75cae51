// Qt's controls made plain to every learner: the label and the box are
// told apart by their class, for a screen reader (ui/accessibility.cpp),
// and the scroll bar shows its focus to the eye.
#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>

// A scroll bar that shows when it has the focus, with the outline of the
// window's other focused controls: Qt's styles draw it the same either way.
// The outline lies on the bar's own edge, so nothing around it moves.
class FocusFramedScrollBar : public QScrollBar {
    Q_OBJECT

public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label that shows a number beside a caption. Qt names a label by the
// caption whose buddy it is, which would hide the number; this one is named
// by the number it shows (HACKING.md, "Platform quirks").
class NumberLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
};

// A message box that asks a question. Qt reads every message box as an
// alert; one that waits for the learner's choice reads as a dialog
// (HACKING.md, "Platform quirks").
class QuestionBox : public QMessageBox {
    Q_OBJECT

public:
    using QMessageBox::QMessageBox;
};
