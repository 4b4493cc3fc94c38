// The main window's event log tab: the stored events, one page at a time,
// narrowed by period and severity (two combo boxes) or by a filter of the
// main window's own, newest first; pages of 100, 500 or 1000 events or one
// page of all (the service layer gives at most 10000 per call). The table's
// rows can be copied; saving writes every matching event (up to 10000) to a
// file in the event history's export format. Loads only when asked: a call
// of refresh(), a control of the tab, a language change while shown.
#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include "ui_log_tab.h"

namespace VigilManager {
struct EventHistoryEntry;
}

class LogTab : public QWidget, public Ui::LogTabUI {
  Q_OBJECT

 public:
  // The largest page: "Show all records", also a clamp's "last page".
  static constexpr int kAll = 2147483647;

  explicit LogTab(QWidget* parent = nullptr);

  // Loads and shows the current page (clamped to the pages there are) of the
  // effective filter: the main window's while it set one, else the combo
  // boxes'. Through utils::serviceGate: false, and nothing changed, while
  // it is not open, when a read failed because the services do not answer
  // or when the user gave up the page's read (another failure shows: a
  // count of 0, the rows read before it). The page is read as a long
  // operation (runCancellable): the GUI thread handles events meanwhile.
  bool refresh();

  // The main window's filter in place of the combo boxes, which are blanked
  // and disabled while it holds; an empty text restores and enables them.
  // The filter selects, it does not sort (the tab asks for newest first).
  // Loads nothing: the caller calls refresh().
  void setLogFilter(const QString& filter);

  // The filter the combo boxes make, with today's local date.
  QString createLogFilter() const;
  // The same for the given selections and date: severity index 0 All, 1
  // Critical, 2 Warnings, 3 Information; period index 0 All, 1 today, 2 this
  // week (from Monday), 3 this month; -1 (no selection) as 0. The empty text
  // for no clause, else "( " clauses joined by " and " " )".
  static QString createLogFilter(int periodIndex, int eventsIndex, const QDate& today);

  // The current page clamped to those that `count` events fill: a negative
  // page is 0; past the last, the last (-1 when there are none).
  int clampedPage(int count) const;
  // Clamps the page to those that `count` events fill and sets the records
  // label and the page buttons: five consecutive page numbers with the
  // current one disabled and in the middle where it can be.
  void fixLogPages(int count);

  // The page size chosen: 100, 500, 1000, or kAll.
  int logRecordsPerPage() const;

  // The filter a load or a save uses.
  QString effectiveFilter() const;

  int page() const { return currentPage; }

 protected:
  void changeEvent(QEvent* event) override;

 private slots:
  void refreshHandler();
  void on_eventsFilter_currentIndexChanged(int index);
  void on_periodFilter_currentIndexChanged(int index);
  void on_recordsPerPage_currentIndexChanged(int index);
  void on_logTree_itemSelectionChanged();
  void on_prevPageButton_clicked();
  void on_nextPageButton_clicked();
  void on_firstPageButton_clicked();
  void on_lastPageButton_clicked();
  void on_pageButton1_clicked();
  void on_pageButton2_clicked();
  void on_pageButton3_clicked();
  void on_pageButton4_clicked();
  void on_pageButton5_clicked();
  void saveLogToFile();

 private:
  void showPage(int page);
  void fillRow(int row, const VigilManager::EventHistoryEntry& entry);

  friend class LogTabTest;

  int currentPage = 0;
  int savedPeriodIndex = -1;
  int savedEventsIndex = -1;
  QString externalFilter;
};
