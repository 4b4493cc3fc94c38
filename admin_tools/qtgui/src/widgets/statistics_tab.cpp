/*
 * Fills a tree of two fixed groups, counters and top threats, from two service reads. refresh()
 * does all the reading first and touches the tree only if the services still answer afterwards;
 * then it sets the band, rewrites the counter cells in place and replaces the threat rows. A
 * language change takes the same path while the tab is visible. The designed tree rectangle, kept
 * by the constructor, is what every later layout starts from.
 */
#include "admin_tools/qtgui/src/widgets/statistics_tab.h"

#include <ctime>
#include <memory>
#include <vector>

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

namespace {

// The counter of each row of the counters group, in the order shown (not
// the record's own order).
using Counter = unsigned long long Vigil::Statistics::ScanCounters::*;
// The form's first group needs a child for each entry. Raising kCounterRows without adding an
// entry here would leave a null member pointer at the end.
constexpr Counter kCounters[StatisticsTab::kCounterRows] = {
    &Vigil::Statistics::ScanCounters::ScannedObjects,
    &Vigil::Statistics::ScanCounters::InfectedObjects,
    &Vigil::Statistics::ScanCounters::RiskwareObjects,
    &Vigil::Statistics::ScanCounters::SuspiciousObjects,
    &Vigil::Statistics::ScanCounters::CuredObjects,
    &Vigil::Statistics::ScanCounters::NotCuredObjects,
    &Vigil::Statistics::ScanCounters::ThreatsFound,
    &Vigil::Statistics::ScanCounters::MovedToQuarantine,
    &Vigil::Statistics::ScanCounters::RemovedObjects,
    &Vigil::Statistics::ScanCounters::ScanErrors,
    &Vigil::Statistics::ScanCounters::PasswordProtectedObjects,
    &Vigil::Statistics::ScanCounters::CorruptedObjects,
};

constexpr QSize kBarSize(300, 9);

// The text has to keep matching the pattern in refresh(), which finds the previous rule by it;
// with other spacing the next size change would replace nothing.
QString FontRule(int rows) {
  const int pixels = rows > 9 ? 10 : rows > 7 ? 11 : 12;
  return QStringLiteral("#statTree { font-size: %1px; }").arg(pixels);
}

}  // namespace

QIcon StatisticsTab::ChartBar::getBar(double value) const {
  QPixmap picture(size);
  picture.fill(Qt::white);
  // Truncated, not rounded: with a largest value of 300, 150 gives 150 of 300 pixels; with 1000, a
  // value of 3 gives 0.9 and so no red at all.
  const int width = static_cast<int>(picture.width() * (value / maxValue));
  if (width > 0) {
    QPainter painter(&picture);
    painter.setPen(Qt::NoPen);
    // The gradient spans the red part, not the picture, so a short bar also fades to the pale
    // colour at its end.
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(234, 0, 0, 255));
    gradient.setColorAt(1, QColor(248, 177, 177, 255));
    painter.setBrush(gradient);
    painter.drawRect(0, 0, width, picture.height());
  }
  QIcon icon(picture);
  icon.addPixmap(picture, QIcon::Disabled, QIcon::Off);
  return icon;
}

StatisticsTab::StatisticsTab(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  statTree->viewport()->setCursor(Qt::ArrowCursor);
  statTree->setColumnWidth(0, 370);
  statTree->setColumnWidth(1, 90);
  statTree->expandAll();
  // Taken before showIncomplete() can move the tree.
  treeRoom_ = statTree->geometry();
  incompleteLabel->hide();
}

void StatisticsTab::showIncomplete(bool incomplete) {
  incompleteLabel->setVisible(incomplete);
  // Worked out from treeRoom_ and not from the current geometry, so repeated calls do not push the
  // tree further down. Only the top edge moves: a band 30 high leaves 387 of 417.
  statTree->setGeometry(incomplete ? treeRoom_.adjusted(0, incompleteLabel->height(), 0, 0)
                                   : treeRoom_);
}

void StatisticsTab::refresh() {
  if (utils::serviceGate() != utils::ServiceGate::Open) return;
  VigilManager::ScanStat counters;
  bool countersIncomplete = false;
  VigilManager::getProductStat(counters, &countersIncomplete);
  std::vector<std::shared_ptr<Vigil::Statistics::AVVirusesStatistics>> top;
  bool topIncomplete = false;
  VigilManager::getTopViruses(top, kTopCount,
                              VigilManager::DateInterval(0, static_cast<long long>(std::time(nullptr))),
                              &topIncomplete);
  // Reads that failed because the services do not answer leave what shows.
  if (!VigilManager::servicesAnswering()) return;
  showIncomplete(countersIncomplete || topIncomplete);
  QTreeWidgetItem* const group = statTree->topLevelItem(0);
  for (int row = 0; row < kCounterRows; ++row)
    group->child(row)->setText(
        1, countersIncomplete ? QString() : QString::number(counters.*kCounters[row]));

  QList<QTreeWidgetItem*> rows;
  if (!top.empty()) {
    // The first entry sets the scale, so the list has to arrive with the most frequent threat
    // first.
    const ChartBar bar(static_cast<double>(top.front()->InfectedObjects), kBarSize);
    statTree->setIconSize(bar.barSize());
    for (const auto& threat : top) {
      auto* item = new QTreeWidgetItem;
      item->setText(0, QString::fromStdWString(threat->VirusName));
      item->setText(1, QString::number(threat->InfectedObjects));
      item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
      item->setIcon(2, bar.getBar(static_cast<double>(threat->InfectedObjects)));
      rows.append(item);
    }
  }

  QTreeWidgetItem* const threats = statTree->topLevelItem(1);
  // takeChildren() hands the rows over to the caller, hence the delete. The list itself stays, as
  // its size is needed below.
  const QList<QTreeWidgetItem*> old = threats->takeChildren();
  qDeleteAll(old);
  if (rows.isEmpty()) {
    auto* none = new QTreeWidgetItem;
    none->setText(0, topIncomplete ? tr("Not known: the statistics are incomplete") : tr("Not found"));
    threats->addChild(none);
    // Has an effect only on an item that is already in a tree, so it follows addChild().
    none->setFirstColumnSpanned(true);
  } else {
    threats->addChildren(rows);
  }
  // The placeholder counts as one old row. A single threat after it therefore changes nothing,
  // which fits, as both use 12 px.
  if (rows.size() != old.size()) {
    static const QRegularExpression rule(QStringLiteral("#statTree \\{ font-size: \\d+px; \\}"));
    QString sheet = statTree->styleSheet();
    sheet.replace(rule, FontRule(static_cast<int>(rows.size())));
    statTree->setStyleSheet(sheet);
  }
}

void StatisticsTab::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    retranslateUi(this);
    // Needed because the placeholder text comes from tr() in refresh(), not from the form. A
    // hidden tab is spared the service reads.
    if (isVisible()) refresh();
    return;
  }
  QWidget::changeEvent(event);
}
