// The event log's table: whole rows selected, a context menu and keys to
// copy the selection, save the log and reload it. Copying puts the selected
// rows on the clipboard as text, one line per row, the five cells separated
// by tabs (a missing cell keeps its tab), the ranges in the order the table
// lists them. Saving and reloading are the owner's: the table only signals
// them. A right click does not touch the selection, so the menu acts on the
// rows that were selected.
#pragma once

#include <QTableWidget>

class QAction;

class LogTableWidget : public QTableWidget {
  Q_OBJECT

 public:
  explicit LogTableWidget(QWidget* parent = nullptr);

  // Sets the three actions' texts, each followed by a tab and the first key
  // of its standard binding (Copy, Save, Refresh) where there is one.
  void retranslateUi();

  QAction* copyAction = nullptr;
  QAction* saveAction = nullptr;
  QAction* refreshAction = nullptr;

 signals:
  void refresh();
  void save();

 public slots:
  void copy();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void init();
};
