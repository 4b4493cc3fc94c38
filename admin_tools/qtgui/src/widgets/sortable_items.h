// Items that sort by a number kept under the item data role kSortKeyRole
// instead of by their text (the event log's dates, whose text follows the
// language; the protection tab's tasks, by state). Where either of two items
// has no key, the texts are compared.
#pragma once

#include <QTableWidgetItem>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariant>

namespace SortableItems {

constexpr int kSortKeyRole = Qt::UserRole + 1;

template <class Key>
class TableWidgetItem : public QTableWidgetItem {
 public:
  using QTableWidgetItem::QTableWidgetItem;

  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant mine = data(kSortKeyRole);
    const QVariant theirs = other.data(kSortKeyRole);
    if (!mine.isValid() || !theirs.isValid()) return text() < other.text();
    return mine.value<Key>() < theirs.value<Key>();
  }
};

// The key and text of the tree's sort column (column 0 outside a tree).
template <class Key>
class TreeWidgetItem : public QTreeWidgetItem {
 public:
  TreeWidgetItem() : QTreeWidgetItem(0) {}

  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    const QVariant mine = data(column, kSortKeyRole);
    const QVariant theirs = other.data(column, kSortKeyRole);
    if (!mine.isValid() || !theirs.isValid()) return text(column) < other.text(column);
    return mine.value<Key>() < theirs.value<Key>();
  }
};

}  // namespace SortableItems
