/*
 * Offers copy, save and refresh by two separate paths that must stay in step. The context menu
 * triggers the actions, while keyPressEvent() matches the standard keys itself and calls copy() or
 * emits the signal directly. Both paths ask for the same conditions: a selection to copy, at least
 * one row to save. The action texts are set in init() and again on a language change.
 */
#include "admin_tools/qtgui/src/widgets/log_table_widget.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>

namespace {

// A menu shows the part after the tab in its shortcut column. It is text alone and binds no key,
// so the key still has to be handled in keyPressEvent(). With Ctrl+C as the first binding, the
// copy text ends in a tab and "Ctrl+C".
QString WithKey(const QString& text, QKeySequence::StandardKey key) {
  const QList<QKeySequence> bindings = QKeySequence::keyBindings(key);
  if (bindings.isEmpty()) return text;
  return text + QLatin1Char('\t') + bindings.first().toString(QKeySequence::PortableText);
}

}  // namespace

LogTableWidget::LogTableWidget(QWidget* parent) : QTableWidget(parent) { init(); }

void LogTableWidget::init() {
  copyAction = new QAction(this);
  saveAction = new QAction(this);
  refreshAction = new QAction(this);
  connect(copyAction, &QAction::triggered, this, &LogTableWidget::copy);
  connect(saveAction, &QAction::triggered, this, &LogTableWidget::save);
  connect(refreshAction, &QAction::triggered, this, &LogTableWidget::refresh);
  // Needs the three actions to exist already.
  retranslateUi();
}

void LogTableWidget::retranslateUi() {
  copyAction->setText(WithKey(tr("Copy to clipboard"), QKeySequence::Copy));
  saveAction->setText(WithKey(tr("Save log to file"), QKeySequence::Save));
  refreshAction->setText(WithKey(tr("Refresh log"), QKeySequence::Refresh));
}

void LogTableWidget::copy() {
  QString text;
  for (const QTableWidgetSelectionRange& range : selectedRanges()) {
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
      for (int column = 0; column < columnCount(); ++column) {
        if (column > 0) text += QLatin1Char('\t');
        if (const QTableWidgetItem* cell = item(row, column)) text += cell->text();
      }
      text += QLatin1Char('\n');
    }
  }
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void LogTableWidget::mousePressEvent(QMouseEvent* event) {
  // The context menu comes from an event of its own, so dropping the press does not stop it from
  // opening.
  if (event->button() == Qt::RightButton) return;
  QTableWidget::mousePressEvent(event);
}

void LogTableWidget::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy) && !selectedItems().isEmpty()) {
    copy();
  } else if (event->matches(QKeySequence::Save) && rowCount() > 0) {
    emit save();
  } else if (event->matches(QKeySequence::Refresh)) {
    emit refresh();
  } else {
    QTableWidget::keyPressEvent(event);
  }
}

void LogTableWidget::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(copyAction);
  menu.addAction(saveAction);
  menu.addAction(refreshAction);
  // The actions outlive the menu, so their state is worked out again at each opening.
  copyAction->setEnabled(!selectedItems().isEmpty());
  saveAction->setEnabled(rowCount() > 0);
  refreshAction->setEnabled(true);
  menu.exec(event->globalPos());
}

void LogTableWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  QTableWidget::changeEvent(event);
}
