// Tests only: what the main window's tabs show, as lines to compare from
// before services stop answering to while they do not and after they answer
// again: each frame (enabled, colour, whether its two texts are there), the
// task list's names, the statistics' counters and threats, the event log's
// rows and records line, which controls are enabled. Ages and progress are
// left out: they move with the clock.
#pragma once

#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include "admin_tools/qtgui/src/widgets/dashboard.h"
#include "admin_tools/qtgui/src/widgets/log_tab.h"
#include "admin_tools/qtgui/src/widgets/protection_tab.h"
#include "admin_tools/qtgui/src/widgets/statistics_tab.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

namespace qtgui_testing {

// The colour word of a frame's style sheet ("red", "yellow", "green"), or
// "none".
inline QString ColourOf(const QWidget* frame) {
  for (const char* word : {"red", "yellow", "green"})
    if (frame->styleSheet().contains(QLatin1String(word))) return QLatin1String(word);
  return QStringLiteral("none");
}

inline QStringList WindowSnapshot(const DashBoard& board) {
  QStringList lines;
  const auto shown = [](const QLabel* label) {
    return utils::fullText(label).isEmpty() ? QStringLiteral("empty") : QStringLiteral("text");
  };
  lines << QStringLiteral("tabs enabled: %1").arg(board.tabWidget->isEnabled());
  const ProtectionTab* av = board.avTab;
  const struct {
    const char* name;
    const QPushButton* frame;
    const QLabel* last;
    const QLabel* status;
  } frames[] = {{"entire system scan", av->checkCompFrame, av->lastCheckLabel, av->checkStatus},
                {"selected files scan", av->checkSelectedFrame, av->lastSelectedCheckLabel, av->selectedCheckStatus},
                {"bases update", av->updateBasesFrame, av->lastUpdateLabel, av->updateBasesStatus}};
  for (const auto& f : frames)
    lines << QStringLiteral("frame %1: enabled %2, %3, last run %4, status %5")
                 .arg(QLatin1String(f.name))
                 .arg(f.frame->isEnabled())
                 .arg(ColourOf(f.frame), shown(f.last), shown(f.status));
  QStringList tasks;
  for (int i = 0; i < av->taskTree->topLevelItemCount(); ++i) tasks << av->taskTree->topLevelItem(i)->text(0);
  lines << QStringLiteral("tasks: ") + tasks.join(QStringLiteral(", "));
  const QTreeWidgetItem* counters = board.statTab->statTree->topLevelItem(0);
  QStringList numbers;
  for (int i = 0; i < counters->childCount(); ++i) numbers << counters->child(i)->text(1);
  lines << QStringLiteral("counters: ") + numbers.join(QLatin1Char(' '));
  const QTreeWidgetItem* threats = board.statTab->statTree->topLevelItem(1);
  QStringList top;
  for (int i = 0; i < threats->childCount(); ++i)
    top << threats->child(i)->text(0) + QLatin1Char(' ') + threats->child(i)->text(1);
  lines << QStringLiteral("top threats: ") + top.join(QStringLiteral(", "));
  const LogTab* log = board.logTab;
  lines << QStringLiteral("log: %1 rows, \"%2\", filters enabled %3")
               .arg(log->logTree->rowCount())
               .arg(log->logRecordsLabel->text())
               .arg(log->periodFilter->isEnabled() && log->eventsFilter->isEnabled());
  for (int row = 0; row < log->logTree->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < log->logTree->columnCount(); ++column) {
      const QTableWidgetItem* item = log->logTree->item(row, column);
      cells << (item ? item->text() : QString());
    }
    lines << QStringLiteral("log row: ") + cells.join(QLatin1Char('\t'));
  }
  return lines;
}

}  // namespace qtgui_testing
