#include "admin_tools/qtgui/src/widgets/log_tab.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>

#include "admin_tools/qtgui/src/event_history.h"
#include "admin_tools/qtgui/src/event_messages.h"
#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/cancellable_call.h"
#include "admin_tools/qtgui/src/widgets/sortable_items.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "admin_tools/qtgui/src/widgets/wait_cursor.h"

namespace {

// The rows selected at the table's last selection change, tall enough for
// their whole text; one set for the process.
std::set<int> expandedRows;

constexpr int kDateColumn = 0;
constexpr int kSeverityColumn = 1;
constexpr int kTaskColumn = 2;
constexpr int kEventColumn = 3;

qint64 LocalMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0)).toSecsSinceEpoch(); }

}  // namespace

LogTab::LogTab(QWidget* parent) : QWidget(parent) {
  setupUi(this);
  // Each page sorted by date, newest first, until the user clicks another
  // header. (The form's columns are made after its header, which shifts the
  // header's own initial sort column past the last one.)
  logTree->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
  utils::fitHeaderSections(logTree->horizontalHeader());
  eventsFilter->setCurrentIndex(2);
  connect(logTree, &LogTableWidget::refresh, this, &LogTab::refreshHandler);
  connect(logTree, &LogTableWidget::save, this, &LogTab::saveLogToFile);
}

QString LogTab::createLogFilter() const {
  return createLogFilter(periodFilter->currentIndex(), eventsFilter->currentIndex(),
                         QDate::currentDate());
}

QString LogTab::createLogFilter(int periodIndex, int eventsIndex, const QDate& today) {
  QString severity;
  if (eventsIndex >= 1 && eventsIndex <= 3)
    severity = QStringLiteral("(Severity == i'%1')").arg(4 - eventsIndex);
  QString date;
  std::optional<QDate> start;
  switch (periodIndex) {
    case 1: start = today; break;
    case 2: start = today.addDays(-(today.dayOfWeek() - 1)); break;
    case 3: start = today.addDays(-(today.day() - 1)); break;
    default: break;
  }
  if (start) date = QStringLiteral("(Date >= i'%1')").arg(static_cast<quint64>(LocalMidnight(*start)));
  QString text = severity;
  if (!severity.isEmpty() && !date.isEmpty()) text += QStringLiteral(" and ");
  text += date;
  if (!text.isEmpty()) text = QStringLiteral("( ") + text + QStringLiteral(" )");
  return text;
}

QString LogTab::effectiveFilter() const {
  return externalFilter.isEmpty() ? createLogFilter() : externalFilter;
}

int LogTab::logRecordsPerPage() const {
  switch (recordsPerPage->currentIndex()) {
    case 0: return 100;
    case 1: return 500;
    case 2: return 1000;
    default: return kAll;
  }
}

int LogTab::clampedPage(int count) const {
  const int last = count / logRecordsPerPage() - (count % logRecordsPerPage() == 0 ? 1 : 0);
  return currentPage < 0 ? 0 : std::min(currentPage, last);
}

void LogTab::fixLogPages(int count) {
  const int size = logRecordsPerPage();
  const int last = count / size - (count % size == 0 ? 1 : 0);
  currentPage = clampedPage(count);
  const int page = currentPage;

  // Widened where a page's end could pass the largest int ("show all").
  const qint64 first = count < 1 ? 0 : qint64{page} * size + 1;
  const qint64 end = std::min<qint64>(count, (qint64{page} + 1) * size);
  logRecordsLabel->setText(tr("Records %1 - %2 of %3").arg(first).arg(end).arg(count));

  for (QToolButton* button : {firstPageButton, prevPageButton, nextPageButton, lastPageButton,
                              pageButton1, pageButton2})
    button->setVisible(last > 0);
  pageButton3->setVisible(last > 1);
  pageButton4->setVisible(last > 2);
  pageButton5->setVisible(last > 3);

  firstPageButton->setEnabled(page > 0);
  prevPageButton->setEnabled(page > 0);
  nextPageButton->setEnabled(page < last);
  lastPageButton->setEnabled(page < last);
  pageButton1->setEnabled(page != 0);
  pageButton2->setEnabled(page != 1);
  pageButton3->setEnabled(!(page > 1 && page < std::max(last - 1, 3)));
  pageButton4->setEnabled(page != std::max(last - 1, 3));
  pageButton5->setEnabled(page != std::max(last, 4));

  pageButton1->setText(QString::number(std::max(std::min(page - 1, last - 3), 1)));
  pageButton2->setText(QString::number(std::max(std::min(page, last - 2), 2)));
  pageButton3->setText(QString::number(std::max(std::min(page + 1, last - 1), 3)));
  pageButton4->setText(QString::number(std::max(std::min(page + 2, last), 4)));
  pageButton5->setText(QString::number(std::max(std::min(page + 3, last + 1), 5)));
}

bool LogTab::refresh() {
  if (utils::serviceGate() != utils::ServiceGate::Open) return false;
  WaitCursor wait;
  const QString filter = effectiveFilter();
  const int count = static_cast<int>(
      std::min<std::uint64_t>(VigilManager::getEventsHistorySize(filter), kAll));
  // A count or a page that failed because the services do not answer says
  // nothing of the log: the page shown stays, and the labels with it.
  if (!VigilManager::servicesAnswering()) return false;
  std::vector<VigilManager::EventHistoryEntry> entries;
  if (count != 0) {
    const std::uint32_t size = static_cast<std::uint32_t>(logRecordsPerPage());
    const std::uint32_t offset = static_cast<std::uint32_t>(clampedPage(count)) * size;
    // The newest events on the first page: the store's own order is not
    // relied on.
    const QString ordered = VigilManager::newestFirst(filter);
    // A page of up to 10000 events takes as long as the product needs for
    // it: it is read off this thread, waited for while the product works,
    // and may be given up; the window goes on drawing meanwhile.
    bool cancelled = false;
    runCancellable(
        this, tr("Reading the event log…"), tr("Cancel"),
        [&](const std::atomic<bool>&) {
          return VigilManager::getEventsHistory(offset, size, entries, ordered);
        },
        &cancelled);
    // Given up, the page shown stays, as it does when the product stopped
    // answering.
    if (cancelled || !VigilManager::servicesAnswering()) return false;
  }
  fixLogPages(count);

  const int row = logTree->currentRow();
  const int column = logTree->currentColumn();
  const bool sorting = logTree->isSortingEnabled();
  logTree->clearContents();
  logTree->setSortingEnabled(false);
  logTree->setRowCount(static_cast<int>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) fillRow(static_cast<int>(i), entries[i]);
  // The date, the severity, the task and the event as wide as their texts
  // in the language shown (a task name without bound would crowd out the
  // rest: a third of the table at most); the information, the stretched
  // last column, takes what is left.
  logTree->resizeColumnToContents(kDateColumn);
  logTree->resizeColumnToContents(kSeverityColumn);
  for (int column : {kTaskColumn, kEventColumn}) {
    logTree->resizeColumnToContents(column);
    logTree->setColumnWidth(column, std::min(logTree->columnWidth(column), logTree->viewport()->width() / 3));
  }
  logTree->setSortingEnabled(sorting);
  // With the sort mark back: short dates, or none, under a long title.
  utils::fitHeaderSections(logTree->horizontalHeader());
  logTree->setCurrentCell(row, column, QItemSelectionModel::NoUpdate);
  return true;
}

void LogTab::fillRow(int row, const VigilManager::EventHistoryEntry& entry) {
  // Dated as the messages date (shortDateText): its low 32 bits, unsigned;
  // the key sorts the rows as they read.
  const auto seconds = static_cast<std::uint32_t>(entry.date);
  auto* date = new SortableItems::TableWidgetItem<unsigned long long>(
      VigilManager::shortDateText(seconds, Settings::get().getLocale()));
  const unsigned long long key = (static_cast<unsigned long long>(seconds) << 30) |
                                 (static_cast<std::uint32_t>(entry.id) & 0x3FFFFFFFu);
  date->setData(SortableItems::kSortKeyRole, QVariant::fromValue(key));
  logTree->setItem(row, kDateColumn, date);
  logTree->setItem(row, kSeverityColumn, new QTableWidgetItem(VigilManager::severityText(entry.severity)));
  logTree->setItem(row, kTaskColumn, new QTableWidgetItem(entry.taskName));
  if (!entry.text.isEmpty()) logTree->setItem(row, kEventColumn, new QTableWidgetItem(entry.text.first()));
  if (entry.text.size() > 1)
    logTree->setItem(row, 4, new QTableWidgetItem(entry.text.mid(1).join(QStringLiteral(", "))));
}

void LogTab::setLogFilter(const QString& filter) {
  externalFilter = filter;
  if (!filter.isEmpty()) {
    // Saved once: a second filter in a row keeps the user's own choice.
    if (periodFilter->isEnabled()) {
      savedPeriodIndex = periodFilter->currentIndex();
      savedEventsIndex = eventsFilter->currentIndex();
    }
    periodFilter->setCurrentIndex(-1);
    eventsFilter->setCurrentIndex(-1);
    periodFilter->setEnabled(false);
    eventsFilter->setEnabled(false);
    return;
  }
  if (savedPeriodIndex >= 0) {
    periodFilter->setCurrentIndex(savedPeriodIndex);
    savedPeriodIndex = -1;
  }
  if (savedEventsIndex >= 0) {
    eventsFilter->setCurrentIndex(savedEventsIndex);
    savedEventsIndex = -1;
  }
  periodFilter->setEnabled(true);
  eventsFilter->setEnabled(true);
}

void LogTab::refreshHandler() {
  setLogFilter(QString());
  refresh();
}

void LogTab::on_eventsFilter_currentIndexChanged(int index) {
  if (index < 0 || !isVisible()) return;
  setLogFilter(QString());
  refresh();
}

void LogTab::on_periodFilter_currentIndexChanged(int index) {
  if (index < 0 || !isVisible()) return;
  setLogFilter(QString());
  refresh();
}

void LogTab::on_recordsPerPage_currentIndexChanged(int index) {
  if (index < 0 || !isVisible()) return;
  refresh();
}

void LogTab::on_logTree_itemSelectionChanged() {
  std::set<int> selected;
  for (const QTableWidgetSelectionRange& range : logTree->selectedRanges())
    for (int row = range.topRow(); row <= range.bottomRow(); ++row) selected.insert(row);
  const int height = logTree->verticalHeader()->defaultSectionSize();
  for (int row : expandedRows)
    if (!selected.count(row) && row < logTree->rowCount()) logTree->setRowHeight(row, height);
  for (int row : selected)
    if (!expandedRows.count(row)) logTree->resizeRowToContents(row);
  expandedRows = std::move(selected);
}

void LogTab::showPage(int page) {
  const int shown = currentPage;
  currentPage = page;
  if (!refresh()) currentPage = shown;  // still the page shown
}

void LogTab::on_prevPageButton_clicked() { showPage(currentPage - 1); }
void LogTab::on_nextPageButton_clicked() { showPage(currentPage + 1); }
void LogTab::on_firstPageButton_clicked() { showPage(0); }
void LogTab::on_lastPageButton_clicked() { showPage(kAll); }
void LogTab::on_pageButton1_clicked() { showPage(pageButton1->text().toInt() - 1); }
void LogTab::on_pageButton2_clicked() { showPage(pageButton2->text().toInt() - 1); }
void LogTab::on_pageButton3_clicked() { showPage(pageButton3->text().toInt() - 1); }
void LogTab::on_pageButton4_clicked() { showPage(pageButton4->text().toInt() - 1); }
void LogTab::on_pageButton5_clicked() { showPage(pageButton5->text().toInt() - 1); }

void LogTab::saveLogToFile() {
  QFileDialog dialog(this, QCoreApplication::translate("LogTableWidget", "Save log as"),
                     QDir::homePath(), QString());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  int answer = QDialog::Rejected;
  {
    // The user browses with the user's own rights: no privileged section
    // opens while the dialog is up.
    std::optional<GetPrivilegesGuard::Locker> locker;
    try {
      locker.emplace();
    } catch (const std::exception&) {
      return;  // a privileged section of this thread is open: not now
    }
    answer = dialog.exec();
  }
  if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString name = dialog.selectedFiles().first();
  const QString filter = VigilManager::newestFirst(effectiveFilter());
  bool cancelled = false;
  QString why;
  const bool saved = runCancellable(
      this, tr("Saving the event log…"), tr("Cancel"),
      [&](const std::atomic<bool>& cancel) {
        return VigilManager::exportEventsHistory(name, filter, &cancel, &why);
      },
      &cancelled);
  if (saved || cancelled) return;
  QMessageBox box(QMessageBox::Critical, tr("Error"), tr("Couldn't save log to file %1").arg(name),
                  QMessageBox::Ok, this);
  box.setInformativeText(why);
  box.exec();
}

void LogTab::changeEvent(QEvent* event) {
  if (event->type() != QEvent::LanguageChange) {
    QWidget::changeEvent(event);
    return;
  }
  const int period = periodFilter->currentIndex();
  const int events = eventsFilter->currentIndex();
  const int records = recordsPerPage->currentIndex();
  {
    // Re-applying the texts changes no choice: nothing reloads meanwhile.
    const QSignalBlocker a(periodFilter), b(eventsFilter), c(recordsPerPage);
    retranslateUi(this);
    periodFilter->setCurrentIndex(period);
    eventsFilter->setCurrentIndex(events);
    recordsPerPage->setCurrentIndex(records);
  }
  utils::fitHeaderSections(logTree->horizontalHeader());
  if (isVisible()) refresh();
}
