// The text panes: each guards its paste where Qt 6.4 would end the program
// on it, and keeps what the learner types for a replay.
#pragma once

#include <QPlainTextEdit>

#include <memory>
#include <vector>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt 6.4 ends the program on a paste from a clipboard that offers no format,
// as X's does while nobody owns it; Qt 6.8 pastes nothing then (HACKING.md,
// "Platform quirks").
class PasteGuardedEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    // Every paste, by key, menu or middle button, and every drop.
    void insertFromMimeData(const QMimeData* source) override;
};
using TextPaneBase = PasteGuardedEdit;
#else
using TextPaneBase = QPlainTextEdit;
#endif

// A text pane that pastes the clipboard's text, and nothing when it offers
// none, and can keep what the learner types into it.
class TextPane : public TextPaneBase {
    Q_OBJECT

public:
    using TextPaneBase::TextPaneBase;
    ~TextPane() override;

    // From now on, each key and input-method commit that the pane takes
    // is also kept, in order.
    void keepTyped();
    // Gives the pane what was kept again, in order, and ends the keeping.
    void replayTyped();
    // Forgets what was kept, and ends the keeping.
    void dropTyped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool keeping_ = false;
    std::vector<std::unique_ptr<QEvent>> kept_;
};

// A pane that reports a double-click after it has done its own (selecting
// the word under the mouse).
class DblClickPane : public TextPane {
    Q_OBJECT

public:
    using TextPane::TextPane;

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
