/*
 * Fills the form once, in the constructor, from the counters passed in: the caption first,
 * shortened if it does not fit, then column 1 of the results list through a table of member
 * pointers. Nothing is refreshed later; the slots only close the dialog or open its help page.
 */
#include "admin_tools/qtgui/src/widgets/scan_results_dialog.h"

#include <QFontMetrics>

#include "admin_tools/qtgui/src/widgets/utils.h"

namespace {

using Counters = Vigil::Statistics::ScanCounters;

// The counter of each row of the results list, top to bottom.
constexpr unsigned long long Counters::* kRows[] = {
    &Counters::ScannedObjects,    &Counters::InfectedObjects,
    &Counters::RiskwareObjects,   &Counters::SuspiciousObjects,
    &Counters::CuredObjects,      &Counters::NotCuredObjects,
    &Counters::ThreatsFound,      &Counters::MovedToQuarantine,
    &Counters::RemovedObjects,    &Counters::ScanErrors,
    &Counters::PasswordProtectedObjects, &Counters::CorruptedObjects,
};

}  // namespace

ScanResultsDialog::ScanResultsDialog(const Vigil::Statistics::AVODSTasksStatisticsByTaskId& stats,
                                     const QString& name, QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint) {
  setupUi(this);
  utils::localizeWidgetImages(Header);

  QString caption = tr("Scan results");
  if (!name.isEmpty()) caption += tr(" for ") + name;
  const QFontMetrics metrics(resultsLabel->font());
  // Only a caption with a name is shortened. Its tooltip then gives the whole text, split at each
  // ", ", so "a.txt, b.txt" takes two lines.
  if (!name.isEmpty() && metrics.horizontalAdvance(caption) > resultsLabel->width()) {
    resultsLabel->setText(metrics.elidedText(caption, Qt::ElideRight, resultsLabel->width()));
    resultsLabel->setToolTip(QString(caption).replace(QStringLiteral(", "), QStringLiteral("\n")));
  } else {
    resultsLabel->setText(caption);
  }

  int row = 0;
  // The form must already hold a top-level item for each entry of kRows, since topLevelItem()
  // returns null past the last one.
  for (auto counter : kRows)
    resultsTree->topLevelItem(row++)->setText(1, QString::number(stats.*counter));
  resultsTree->setColumnWidth(0, 320);
  resultsTree->resizeColumnToContents(1);
}

void ScanResultsDialog::on_closeButton_clicked() { accept(); }

void ScanResultsDialog::on_helpLink_linkActivated(const QString&) { utils::openHelpPage(kHelpTopic); }
