// Small additions to Qt's controls that the window needs.
#pragma once

#include <QListWidget>
#include <QPlainTextEdit>

// A pane that reports a double-click after it has done its own (selecting
// the word under the mouse).
class DblClickPane : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A list that reports a double-click anywhere on it, on a name or not: the
// handler then works with whatever the current item is.
class FileListBox : public QListWidget {
    Q_OBJECT

public:
    using QListWidget::QListWidget;

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
