// Double-clicks a row of the window's file list, scrolled into view first
// as a learner would have to.
#pragma once

#include <QListView>
#include <QTest>

inline void doubleClickRow(const QWidget& window, int row)
{
    auto* list = window.findChild<QListView*>(QStringLiteral("FileListBox1"));
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}
