// Qt's controls made plain to every learner: the label is told apart by its
// class, for a screen reader (ui/accessibility.cpp), as the confirm box is
// (QuestionBox, ui/boxes.h), and the scroll bar shows its focus to the eye.
#pragma once

#include <QLabel>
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
