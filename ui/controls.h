// Small additions to Qt's controls that the window needs.
#pragma once

#include "drill/folder_changes.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Text in the file system's bytes (file names), decoded as a question
// file's line is, so that a Windows-1250 name shows as Windows showed it.
QString systemText(std::string_view bytes);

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

// The question-file names, kept as the file system's bytes (they open the
// file) and decoded only to be shown. Set in one go at start: a folder may
// hold tens of thousands of them. A followed folder's changes then come in
// as rows inserted and removed, never as a reset, which would lose the
// current name and make a screen reader speak.
class FileNameModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(std::vector<std::string> names);
    void insertNames(std::size_t row, std::vector<std::string> names);
    void removeNames(std::size_t row, std::size_t count);
    const std::vector<std::string>& names() const { return names_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::string> names_;
};

// Draws each name 2 pixels from the list's left edge, 13 pixels high, with
// no icon, cut off at the list's right edge.
class FileNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A list that reports a double-click anywhere on it, on a name or not: the
// handler then works with whatever the current item is. Enter reports
// itself the same way, so that a name can be posed without a mouse, and a
// screen reader hears which name is current when the list takes the focus.
class FileListBox : public QListView {
    Q_OBJECT

public:
    using QListView::QListView;

    // Applies the changes to the list's FileNameModel, keeping the current
    // name current, and in view where it was: at its offset from the
    // view's top when it was in view, the top name at the top otherwise.
    // When the current name goes, the next one becomes current, the one
    // before it at the end (the list allows one selected name).
    void changeRows(std::vector<drill::RowChange> changes);
    // The same, a batch at a time, each a step of the event loop's own that
    // holds it for about kBatch: a layout of the list comes with every
    // batch. done runs once all are in.
    void changeRowsInBatches(std::vector<drill::RowChange> changes, std::function<void()> done);

    static constexpr std::chrono::milliseconds kBatch{20};

Q_SIGNALS:
    // Not Qt's doubleClicked(const QModelIndex&), which a double-click on
    // no name never sends.
    void doubleClickedAnywhere();
    void enterPressed();

protected:
    // Only the primary button picks a name or double-clicks; the others
    // leave the list as it is.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // With no name to mark, the focus is shown round the whole list.
    void paintEvent(QPaintEvent* event) override;

private:
    void changeNextBatch();

    std::deque<drill::RowChange> coming_;
    std::vector<std::function<void()>> whenIn_;
};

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
