// The list of question files: their names as the file system's bytes, each
// drawn as one line, and the list that takes a followed folder's changes.
#pragma once

#include "drill/folder_changes.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Text in the file system's bytes (file names), decoded as a question
// file's line is, so that a Windows-1250 name shows as Windows showed it.
QString systemText(std::string_view bytes);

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
