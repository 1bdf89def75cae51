#include "ui/file_list_box.h"

#include "drill/text.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

constexpr int kItemHeight = 13;
constexpr int kItemIndent = 2;
// A change of many rows goes in as pieces of this many.
constexpr std::size_t kPieceRows = 1000;

} // namespace

QString systemText(std::string_view bytes)
{
    std::u16string text;
    drill::decodeFileName(bytes, text);
    return QString::fromStdU16String(text);
}

void FileNameModel::setNames(std::vector<std::string> names)
{
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

void FileNameModel::insertNames(std::size_t row, std::vector<std::string> names)
{
    if (names.empty())
        return;
    const int first = static_cast<int>(row);
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(names.size()) - 1);
    names_.insert(names_.begin() + static_cast<std::ptrdiff_t>(row), std::make_move_iterator(names.begin()),
                  std::make_move_iterator(names.end()));
    endInsertRows();
}

void FileNameModel::removeNames(std::size_t row, std::size_t count)
{
    if (count == 0)
        return;
    const int first = static_cast<int>(row);
    beginRemoveRows(QModelIndex(), first, first + static_cast<int>(count) - 1);
    const auto from = names_.begin() + static_cast<std::ptrdiff_t>(row);
    names_.erase(from, from + static_cast<std::ptrdiff_t>(count));
    endRemoveRows();
}

int FileNameModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FileNameModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return systemText(names_[static_cast<std::size_t>(index.row())]);
}

QSize FileNameDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight};
}

void FileNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    painter->save();
    if (selected)
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    const QRect textRect = option.rect.adjusted(kItemIndent, 0, 0, 0);
    painter->setClipRect(option.rect);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.backgroundColor = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
    }
    painter->restore();
}

void FileListBox::changeRows(std::vector<drill::RowChange> changes)
{
    auto* names = qobject_cast<FileNameModel*>(model());
    if (names == nullptr || changes.empty())
        return;
    executeDelayedItemsLayout();
    // The top row followed through the changes by its name, not its number.
    const QModelIndex topIndex = indexAt(QPoint(0, 0));
    std::size_t top = topIndex.isValid() ? static_cast<std::size_t>(topIndex.row()) : 0;
    // A current name in view keeps its place in it: Enter poses what the
    // learner sees chosen.
    const QModelIndex current = currentIndex();
    const bool currentInView =
        topIndex.isValid() && current.isValid() && viewport()->rect().intersects(visualRect(current));
    const int offset = currentInView ? current.row() - topIndex.row() : 0;
    // The current name itself needs no care here: in single selection a
    // view hands a removed current item, selected, to the row after it, or
    // to the one before at the end, and the names that replace it come in
    // after it.
    for (drill::RowChange& change : changes) {
        if (change.kind == drill::RowChange::Kind::Insert) {
            if (topIndex.isValid() && change.row <= top)
                top += change.names.size();
            names->insertNames(change.row, std::move(change.names));
            continue;
        }
        if (top >= change.row + change.count)
            top -= change.count;
        else if (top >= change.row)
            top = change.row;
        names->removeNames(change.row, change.count);
    }
    // Laid out now, so that the view can be put back where it was.
    executeDelayedItemsLayout();
    if (!topIndex.isValid() || names->rowCount() == 0)
        return;
    if (currentInView && currentIndex().isValid())
        top = static_cast<std::size_t>(std::max(currentIndex().row() - offset, 0));
    scrollTo(names->index(static_cast<int>(std::min<std::size_t>(top, names->rowCount() - 1))), PositionAtTop);
}

void FileListBox::changeRowsInBatches(std::vector<drill::RowChange> changes, std::function<void()> done)
{
    // Those handed in while others come go in after them, at their step.
    const bool idle = coming_.empty();
    coming_.insert(coming_.end(), std::make_move_iterator(changes.begin()), std::make_move_iterator(changes.end()));
    whenIn_.push_back(std::move(done));
    if (idle)
        changeNextBatch();
}

void FileListBox::changeNextBatch()
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<drill::RowChange> batch;
    std::size_t rows = 0;
    // Pieces until the batch has taken its time; a layout of the list
    // comes with every batch, so each takes a fair number of rows.
    while (!coming_.empty() && rows < kPieceRows) {
        drill::RowChange& change = coming_.front();
        const std::size_t room = kPieceRows - rows;
        if (change.kind == drill::RowChange::Kind::Insert && change.names.size() > room) {
            std::vector<std::string> piece(
                std::make_move_iterator(change.names.begin()),
                std::make_move_iterator(change.names.begin() + static_cast<std::ptrdiff_t>(room)));
            change.names.erase(change.names.begin(), change.names.begin() + static_cast<std::ptrdiff_t>(room));
            batch.push_back({drill::RowChange::Kind::Insert, change.row, 0, std::move(piece)});
            change.row += room;
            rows += room;
        } else if (change.kind == drill::RowChange::Kind::Remove && change.count > room) {
            batch.push_back({drill::RowChange::Kind::Remove, change.row, room, {}});
            change.count -= room;
            rows += room;
        } else {
            rows += change.kind == drill::RowChange::Kind::Insert ? change.names.size() : change.count;
            batch.push_back(std::move(change));
            coming_.pop_front();
        }
        if (std::chrono::steady_clock::now() - start > kBatch)
            break;
    }
    changeRows(std::move(batch));
    if (!coming_.empty()) {
        QTimer::singleShot(0, this, &FileListBox::changeNextBatch);
        return;
    }
    for (const std::function<void()>& done : std::exchange(whenIn_, {}))
        done();
}

void FileListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QListView::mousePressEvent(event);
}

void FileListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QListView::mouseDoubleClickEvent(event);
    Q_EMIT doubleClickedAnywhere();
}

void FileListBox::keyPressEvent(QKeyEvent* event)
{
    // Either Enter, the keypad's too; with another modifier the key is Qt's.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        Q_EMIT enterPressed();
        return;
    }
    QListView::keyPressEvent(event);
}

void FileListBox::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Qt announces the list itself after this handler, over anything said
    // here, and says nothing of its current item: that comes next
    // (HACKING.md, "Platform quirks").
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QModelIndex current = currentIndex();
            if (!QAccessible::isActive() || !hasFocus() || !current.isValid())
                return;
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(current.row());
            QAccessible::updateAccessibility(&focus);
        },
        Qt::QueuedConnection);
}

void FileListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Qt's list tells a screen reader of its new current name as a focus,
    // focused or not; a name gone from a followed folder moves it while the
    // learner is elsewhere, and the reader would speak of it (HACKING.md,
    // "Platform quirks").
    if (hasFocus())
        QListView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void FileListBox::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!hasFocus() || currentIndex().isValid())
        return;
    QPainter painter(viewport());
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = viewport()->rect();
    focus.backgroundColor = palette().color(QPalette::Base);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}
