// The program's boxes: the window's confirm and round-end boxes, the error
// box that a handler's error and the start's reach, and the start's box of
// a folder without questions. Each is modal over its parent, wide enough
// for its title in the desktop's title bar, with the platform's English
// buttons.
#pragma once

#include "drill/round.h"
#include "drill/window_ops.h"

#include <QMessageBox>

#include <exception>

class QString;
class QWidget;

// A message box that asks a question. Qt reads every message box as an
// alert; one that waits for the learner's choice reads as a dialog
// (HACKING.md, "Platform quirks").
class QuestionBox : public QMessageBox {
    Q_OBJECT

public:
    using QMessageBox::QMessageBox;
};

namespace boxes {

// "Hibátlanul megoldottad?", centred on the screen; its close box and Esc
// answer Cancel.
drill::Answer confirm(QWidget* window);

// The round's tally and the next round's size, centred on the screen.
void showRoundEnd(QWidget* window, const drill::RoundEnd& end);

// The error box: stop icon, one OK button, the application's title, the
// error's text with its full stop.
void showErrorBox(QWidget* parent, const std::exception& error);

// The box of a chosen folder without question files, saying text.
void tellNoQuestions(QWidget* parent, const QString& text);

} // namespace boxes
