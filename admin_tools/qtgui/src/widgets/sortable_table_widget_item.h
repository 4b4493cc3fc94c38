// A table item that sorts by a number kept under the item data role
// kSortKeyRole instead of by its text (the event log's dates: their text
// follows the language, their order must not). Where either of two items has
// no key, the texts are compared.
#pragma once

#include <QTableWidgetItem>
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

}  // namespace SortableItems
