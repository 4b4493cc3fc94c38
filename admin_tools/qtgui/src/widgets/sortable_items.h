// Items that sort by a number kept beside their text: the value under
// kSortRole in the sort column, or the texts when either item has none.
#pragma once

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

namespace SortableItems {

constexpr int kSortRole = Qt::UserRole + 1;

template <class T>
class TreeWidgetItem : public QTreeWidgetItem {
 public:
  TreeWidgetItem() : QTreeWidgetItem(0) {}

  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QVariant mine = data(column, kSortRole);
    const QVariant theirs = other.data(column, kSortRole);
    if (mine.isNull() || theirs.isNull()) return text(column) < other.text(column);
    return mine.value<T>() < theirs.value<T>();
  }
};

}  // namespace SortableItems
