// The event log tab and its table over the stand-in product's event log.
#include "admin_tools/qtgui/src/widgets/log_tab.h"

#include <algorithm>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "admin_tools/admin_facade/testing/silent_service.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/event_messages.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/testing/event_log_copies.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/sortable_items.h"
#include "admin_tools/qtgui/src/widgets/testing/product_setup.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"
#include "event_manager_iface/event_payloads.h"
#include "event_storage/src/client/sync_client.h"
#include "libnet/testing/request_deadline.h"

namespace {

namespace ES = Vigil::EventStorage;

// Every bound of a test that waits one out: the short one, and a long
// call's wait before it asks whether the product still answers.
constexpr std::chrono::milliseconds kBound{250};

// Every stored event carries the same task name, "Full scan", so the tests can expect it in the
// task column whichever helper stored the row; only the date and the severity differ.
ES::Metadata Header(unsigned long long date, ES::Severity::Type severity) {
  return ES::Metadata(date, 9, 1009, ES::Metadata::TaskClass(256), L"Full scan", severity);
}

// The event's text has several lines: the first goes to the event column, while the two states and
// the reason given here come out joined in the information column (see rowsAndTheirDateOrder).
void StoreTaskStopped(admin_facade_testing::StandinProduct& product, unsigned long long date,
                      ES::Severity::Type severity) {
  product.events->Append(ES::TaskStateChangedEvent(ES::TaskStateChangedEventBox(
      Header(date, severity),
      Loom::Events::Settings::TaskStateEventData(Loom::Settings::TaskStateReason::User,
                                                 Loom::Settings::TaskState::Started,
                                                 Loom::Settings::TaskState::Stopped))));
}

// Always a warning, so the tab's default filter shows it, and its text is a single line: fillRow
// then makes no item for the information column.
void StoreNothingToUpdate(admin_facade_testing::StandinProduct& product, unsigned long long date) {
  product.events->Append(ES::NothingToUpdateEvent(ES::NothingToUpdateEventBox(
      Header(date, ES::Severity::Warning), Loom::Events::Settings::NothingToUpdateEventData())));
}

// `count` warnings: one stored, the others its copies.
void StoreWarnings(admin_facade_testing::StandinProduct& product, int count) {
  // The event to copy is named by its identifier, 1, so this must be the first thing stored in a
  // fresh product. For 250 it stores one event and asks for 249 copies, all of them matching the
  // default filter.
  StoreTaskStopped(product, 1700000000, ES::Severity::Warning);
  if (count > 1) qtgui_testing::CopyStoredEvent(product.folder / "events.db", 1, count - 1);
}

// Runs `act` on the modal window (dialog, message box) or pop-up menu that
// opens next; the window must then be closed by `act`.
template <class Window>
void OnNext(const std::function<void(Window*)>& act, bool* ran) {
  // Must be called before the window opens: opening it blocks the caller in a nested event loop,
  // and this zero timer fires inside that loop. What `act` refers to, and `ran`, must therefore
  // outlive the wait.
  QTimer::singleShot(0, [act, ran] {
    // A menu is a pop-up and not a modal widget, so it is looked for second.
    QWidget* shown = QApplication::activeModalWidget();
    if (shown == nullptr) shown = QApplication::activePopupWidget();
    if (auto* window = qobject_cast<Window*>(shown)) {
      *ran = true;
      act(window);
    } else {
      // The same happens while a window of another type is up, such as a file dialog when a
      // message box is awaited. It tries again at each turn of the event loop, and `ran` stays
      // false until the right one is found.
      OnNext<Window>(act, ran);  // not open yet
    }
  });
}

// The number buttons as one list to compare: page 1 of three gives "1", "[2]", "3", "-", "-".
// isVisibleTo asks whether a button would show if the tab did, so the tab itself need not be
// shown.
QStringList ButtonTexts(const LogTab& tab) {
  QStringList texts;
  for (const QToolButton* b : {tab.pageButton1, tab.pageButton2, tab.pageButton3, tab.pageButton4, tab.pageButton5})
    texts << (b->isVisibleTo(&tab) ? (b->isEnabled() ? b->text() : "[" + b->text() + "]") : "-");
  return texts;
}

}  // namespace

// A friend of LogTab, so it can set the current page without a load. Many tests never show the
// tab: its combo box handlers then return early, and only an explicit refresh() reads events.
// Tests that change the language set index 0 again before they end.
class LogTabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    qtgui_testing::StoreSettingsIn(folder_.path());
    // Language 0 gives the English texts that most tests compare with.
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
  }
  void init() {
    // A new product for each test: event identifiers start at 1 again, and the counts of events
    // and extractions include nothing from an earlier test.
    product_ = qtgui_testing::FreshProduct();
    VigilManager::probeServices();  // answering, whatever a test before left
  }
  // Qt Test calls this after a failed test too, so one test's product is gone before the next one
  // is made.
  void cleanup() { product_.reset(); }

  void filterTexts_data() {
    QTest::addColumn<int>("period");
    QTest::addColumn<int>("events");
    QTest::addColumn<QString>("filter");
    // A fixed Thursday instead of today's date, so that the start of the week and the start of the
    // month are different days, neither of them the day itself.
    const QDate thursday(2026, 12, 17);
    // Computed and not written out as a number, because the seconds of a local midnight depend on
    // the time zone of the machine that runs the test.
    const auto midnight = [](QDate day) {
      return QString::number(QDateTime(day, QTime(0, 0)).toSecsSinceEpoch());
    };
    QTest::newRow("all, all") << 0 << 0 << "";
    QTest::newRow("no selection") << -1 << -1 << "";
    // The severity in the filter runs against the order of the combo box, as 4 minus the index:
    // index 2 stays 2, index 3 becomes 1 and index 1 becomes 3.
    QTest::newRow("warnings") << 0 << 2 << "( (Severity == i'2') )";
    QTest::newRow("information") << 0 << 3 << "( (Severity == i'1') )";
    QTest::newRow("critical today")
        << 1 << 1 << "( (Severity == i'3') and (Date >= i'" + midnight(thursday) + "') )";
    // Thursday is day 4 of the week, so the week starts 4 - 1 = 3 days earlier, on the 14th.
    QTest::newRow("this week, from Monday")
        << 2 << 0 << "( (Date >= i'" + midnight(QDate(2026, 12, 14)) + "') )";
    // From the 17th, 17 - 1 = 16 days back is the 1st. The severity index of -1 adds no clause,
    // just as 0 does.
    QTest::newRow("this month") << 3 << -1 << "( (Date >= i'" + midnight(QDate(2026, 12, 1)) + "') )";
  }
  void filterTexts() {
    QFETCH(int, period);
    QFETCH(int, events);
    QFETCH(QString, filter);
    QCOMPARE(LogTab::createLogFilter(period, events, QDate(2026, 12, 17)), filter);
  }

  void theDefaultFilterIsWarnings() {
    LogTab tab;
    QCOMPARE(tab.size(), QSize(775, 419));
    QCOMPARE(tab.eventsFilter->currentText(), QString("Warnings"));
    // No date clause: a new tab starts with a period choice that does not limit the events.
    QCOMPARE(tab.createLogFilter(), QString("( (Severity == i'2') )"));
    // A Sunday's week began six days before.
    QCOMPARE(LogTab::createLogFilter(2, 0, QDate(2026, 12, 20)),
             LogTab::createLogFilter(2, 0, QDate(2026, 12, 14)));
  }

  // count, page size index, page asked for -> the page shown, the label,
  // the five number buttons ("-" hidden, "[n]" the disabled current one),
  // whether the arrows show.
  void paging_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("sizeIndex");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<bool>("arrows");
    // With no events the last page is 0 / 100 - 1 = -1, and the page asked for is clamped down to
    // it. The label's end is then (-1 + 1) * 100 = 0.
    QTest::newRow("none") << 0 << 0 << 0 << -1 << "Records 0 - 0 of 0" << QStringList{"-", "-", "-", "-", "-"} << false;
    // 250 / 100 leaves a remainder, so the last page is 2, counted from 0: three number buttons
    // show, and the fourth needs a last page above 2.
    QTest::newRow("250, first") << 250 << 0 << 0 << 0 << "Records 1 - 100 of 250"
                                << QStringList{"[1]", "2", "3", "-", "-"} << true;
    // kAll is what the "last page" arrow asks for; the clamp turns it into page 2.
    QTest::newRow("250, last") << 250 << 0 << LogTab::kAll << 2 << "Records 201 - 250 of 250"
                               << QStringList{"1", "2", "[3]", "-", "-"} << true;
    // An exact multiple has no partly filled page: 200 / 100 - 1 = 1 is the last, and the 7 asked
    // for becomes 1.
    QTest::newRow("200: two pages") << 200 << 0 << 7 << 1 << "Records 101 - 200 of 200"
                                    << QStringList{"1", "[2]", "-", "-", "-"} << true;
    QTest::newRow("100: one page") << 100 << 0 << 0 << 0 << "Records 1 - 100 of 100"
                                   << QStringList{"-", "-", "-", "-", "-"} << false;
    QTest::newRow("ten pages, 1st") << 1000 << 0 << 0 << 0 << "Records 1 - 100 of 1000"
                                    << QStringList{"[1]", "2", "3", "4", "5"} << true;
    // Far from both ends the current page sits in the middle. For page 5 of 0 to 9 the first
    // button reads min(5 - 1, 9 - 3) = 4 and the third min(5 + 1, 9 - 1) = 6.
    QTest::newRow("ten pages, 6th") << 1000 << 0 << 5 << 5 << "Records 501 - 600 of 1000"
                                    << QStringList{"4", "5", "[6]", "7", "8"} << true;
    // Near the end the numbers stop moving and the disabled button moves instead: the first is
    // held at 9 - 3 = 6, and the fourth, reading 9, stands for page 8.
    QTest::newRow("ten pages, 9th") << 1000 << 0 << 8 << 8 << "Records 801 - 900 of 1000"
                                    << QStringList{"6", "7", "8", "[9]", "10"} << true;
    QTest::newRow("ten pages, 10th") << 1000 << 0 << 9 << 9 << "Records 901 - 1000 of 1000"
                                     << QStringList{"6", "7", "8", "9", "[10]"} << true;
    QTest::newRow("500 a page") << 1200 << 1 << 1 << 1 << "Records 501 - 1000 of 1200"
                                << QStringList{"1", "[2]", "3", "-", "-"} << true;
    // With kAll as the page size 25000 / kAll is 0 with a remainder, so there is one page,
    // numbered 0. Its end is computed in 64 bits and cut to the count.
    QTest::newRow("all in one") << 25000 << 3 << 4 << 0 << "Records 1 - 25000 of 25000"
                                << QStringList{"-", "-", "-", "-", "-"} << false;
  }
  void paging() {
    QFETCH(int, count);
    QFETCH(int, sizeIndex);
    QFETCH(int, asked);
    QFETCH(int, page);
    QFETCH(QString, label);
    QFETCH(QStringList, buttons);
    QFETCH(bool, arrows);
    LogTab tab;
    // The tab is not shown, so changing the size loads nothing and the count given below is the
    // only one in play.
    tab.recordsPerPage->setCurrentIndex(sizeIndex);
    // Set directly, past the clamp, so that fixLogPages receives pages that do not exist, such as
    // 7 of two.
    tab.currentPage = asked;
    tab.fixLogPages(count);
    QCOMPARE(tab.page(), page);
    QCOMPARE(tab.logRecordsLabel->text(), label);
    QCOMPARE(ButtonTexts(tab), buttons);
    for (const QToolButton* b : {tab.firstPageButton, tab.prevPageButton, tab.nextPageButton, tab.lastPageButton})
      QCOMPARE(b->isVisibleTo(&tab), arrows);
    if (arrows) {
      QCOMPARE(tab.prevPageButton->isEnabled(), page > 0);
      // The next arrow must work exactly when a visible number follows the current one. In "1",
      // "2", "[3]", "-", "-" both searches give index 2, so it must be disabled; in "1", "[2]",
      // "3", "-", "-" they give 1 and 2.
      QCOMPARE(tab.nextPageButton->isEnabled(), buttons.indexOf(QRegularExpression("\\[.*")) <
                                                    buttons.lastIndexOf(QRegularExpression("[^-].*")));
    }
  }

  // Pages through 250 stored warnings; a filter change keeps the page where
  // the new result still has it; no match gives the empty page.
  void pagesThroughTheStoredEvents() {
    StoreWarnings(*product_, 250);
    LogTab tab;
    // Shown, because the filter and page size handlers ignore changes on a hidden tab, and the
    // steps below rely on each change loading by itself.
    tab.show();
    tab.refresh();
    QCOMPARE(tab.logTree->rowCount(), 100);
    QCOMPARE(tab.logRecordsLabel->text(), QString("Records 1 - 100 of 250"));
    tab.nextPageButton->click();
    QCOMPARE(tab.page(), 1);
    tab.lastPageButton->click();
    QCOMPARE(tab.logTree->rowCount(), 50);
    QCOMPARE(tab.logRecordsLabel->text(), QString("Records 201 - 250 of 250"));
    // A number button's page comes from its text: "2" asks for page 2 - 1 = 1.
    tab.pageButton2->click();
    QCOMPARE(tab.page(), 1);
    // The last request that reached the product: page 1 at 100 a page begins at offset 100.
    const auto asked = product_->events->Extractions().back();
    QCOMPARE(asked.offset, 100u);
    QCOMPARE(asked.limit, 100u);
    // The table sorts only the rows it was given, so the order asked of the store decides which
    // events belong to a page.
    QVERIFY(asked.filter.ends_with(L"{InstanceID,d}"));  // newest first

    tab.eventsFilter->setCurrentIndex(0);  // all events: still 250, page 2 stays
    QCOMPARE(tab.page(), 1);
    tab.eventsFilter->setCurrentIndex(1);  // critical: none
    QCOMPARE(tab.page(), -1);
    QCOMPARE(tab.logTree->rowCount(), 0);
    QCOMPARE(tab.logRecordsLabel->text(), QString("Records 0 - 0 of 0"));
    // Still no matches, so this reload leaves the page at -1. The next filter must bring it back
    // to 0, since the clamp turns a negative page into the first one.
    tab.recordsPerPage->setCurrentIndex(3);
    tab.eventsFilter->setCurrentIndex(2);
    QCOMPARE(tab.page(), 0);
    QCOMPARE(tab.logTree->rowCount(), 250);
  }

  void showAllGivesAtMostTenThousandRows() {
    StoreWarnings(*product_, 10500);
    LogTab tab;
    // The tab is hidden, so this only picks the page size; the refresh below does the one load.
    tab.recordsPerPage->setCurrentIndex(3);
    tab.refresh();
    QCOMPARE(tab.logTree->rowCount(), 10000);
    QCOMPARE(tab.logRecordsLabel->text(), QString("Records 1 - 10500 of 10500"));
    // One page of all events leaves nothing to turn to, so the arrows are hidden and not merely
    // disabled.
    QVERIFY(!tab.nextPageButton->isVisibleTo(&tab));
  }

  // A page that the product takes long over (answered only once the
  // client has asked the product on another connection whether it still
  // answers) is shown whole: its wait is the product's work, not one bound.
  void aPageTheProductTakesLongOverIsShown() {
    StoreWarnings(*product_, 250);
    // Short, so that a read which gave up after a single bound would fail here and not pass by
    // luck.
    Net::testing::ScopedRequestDeadline deadline(kBound);
    LogTab tab;
    tab.recordsPerPage->setCurrentIndex(3);
    product_->AnswerAfterAProbe(Loom::protocol::kProductProtocolId, ES::EventStorageCommand::Extract);
    QVERIFY(tab.refresh());
    QCOMPARE(tab.logTree->rowCount(), 250);
    QVERIFY(VigilManager::servicesAnswering());
  }

  // A product that stops answering in the middle of a page (nothing new
  // answered either): the read still ends, the window went on handling its
  // events meanwhile, and the page shown stays as it was.
  void aProductThatStopsDuringAPageEndsIt() {
    StoreWarnings(*product_, 3);
    LogTab tab;
    // A first load while the product still answers gives the page that must survive the failed
    // one.
    QVERIFY(tab.refresh());
    QCOMPARE(tab.logTree->rowCount(), 3);
    admin_facade_testing::SilentService silent(product_->folder / "silent.sock");
    Net::testing::ScopedRequestDeadline deadline(kBound);
    // Only the extraction is held: the count must still be answered, or refresh() would stop
    // before it starts to read the page.
    product_->scripted->Hold(Loom::protocol::kProductProtocolId, ES::EventStorageCommand::Extract);
    product_->supervisor.SetBLAddress(silent.path());
    bool returned = false;
    bool handledMeanwhile = false;
    QTimer posted;
    posted.setSingleShot(true);
    // Tells a timer that fired inside refresh() from one that fired after it: `returned` is still
    // false only while refresh() runs, so this becomes true only if events were handled during the
    // wait.
    connect(&posted, &QTimer::timeout, [&] { handledMeanwhile = !returned; });
    posted.start(0);
    const bool shown = tab.refresh();
    returned = true;
    QVERIFY(!shown);
    QVERIFY(handledMeanwhile);
    QVERIFY(!VigilManager::servicesAnswering());
    // refresh() gives up before it touches the labels or the table, so both still describe the
    // earlier load.
    QCOMPARE(tab.logTree->rowCount(), 3);
    QCOMPARE(tab.logRecordsLabel->text(), QString("Records 1 - 3 of 3"));
  }

  // Rows: the date in the preferences' locale with its sort key, the
  // severity's name, the task, the first line and the others joined; the
  // page sorted by date, newest first, one second's events by identifier.
  void rowsAndTheirDateOrder() {
    // Stored out of date order, with identifiers 1 and 3 in the same second, so neither the order
    // of storing nor the date alone gives the expected rows.
    StoreTaskStopped(*product_, 1700000000, ES::Severity::Info);     // id 1
    StoreNothingToUpdate(*product_, 1700000100);                      // id 2
    StoreTaskStopped(*product_, 1700000000, ES::Severity::Critical);  // id 3
    LogTab tab;
    // The default choice, warnings, would hide the first and third events.
    tab.eventsFilter->setCurrentIndex(0);
    tab.refresh();
    QCOMPARE(tab.logTree->rowCount(), 3);
    const auto key = [&](int row) {
      return tab.logTree->item(row, 0)->data(SortableItems::kSortKeyRole).toULongLong();
    };
    // The key holds the date above 30 bits of identifier. Sorted downwards, the later second comes
    // first, then identifier 3 before 1 within the shared second.
    QCOMPARE(key(0), (1700000100ull << 30) | 2);
    QCOMPARE(key(1), (1700000000ull << 30) | 3);
    QCOMPARE(key(2), (1700000000ull << 30) | 1);
    QCOMPARE(tab.logTree->item(0, 0)->text(), VigilManager::shortDateText(1700000100));
    QCOMPARE(tab.logTree->item(0, 1)->text(), QString("Warning"));
    QCOMPARE(tab.logTree->item(0, 3)->text(), QString("Nothing to update"));
    // No item at all, not an empty one: code that reads this column must allow for null.
    QVERIFY(tab.logTree->item(0, 4) == nullptr);
    QCOMPARE(tab.logTree->item(1, 1)->text(), QString("Critical"));
    QCOMPARE(tab.logTree->item(2, 2)->text(), QString("Full scan"));
    QCOMPARE(tab.logTree->item(2, 4)->text(),
             QString("previous task state: started, current task state: stopped, change reason: user"));
    tab.logTree->sortByColumn(0, Qt::AscendingOrder);
    QCOMPARE(key(0), (1700000000ull << 30) | 1);
  }

  void itemsWithoutAKeySortByText() {
    SortableItems::TableWidgetItem<unsigned long long> a("b"), b("a");
    QVERIFY(b < a);
    a.setData(SortableItems::kSortKeyRole, QVariant::fromValue(1ull));
    QVERIFY(b < a);  // b has no key
    // As a signed number this key would be negative and sort before 1.
    b.setData(SortableItems::kSortKeyRole, QVariant::fromValue(0x8000000000000000ull));
    QVERIFY(a < b);  // unsigned
  }

  // Two blocks of rows: the lines of the first, then of the second, five
  // fields each (a missing cell keeps its tab).
  void copyingTwoBlocks() {
    for (int i = 0; i < 4; ++i) StoreNothingToUpdate(*product_, 1700000000 + i);
    LogTab tab;
    tab.refresh();
    LogTableWidget& table = *tab.logTree;
    // The lower block is selected first, so the copied text shows that lines follow the order of
    // selection and not the order of rows.
    table.setRangeSelected(QTableWidgetSelectionRange(2, 0, 3, 4), true);
    table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 4), true);
    QApplication::clipboard()->clear();
    table.copy();
    const QStringList lines = QApplication::clipboard()->text().split('\n');
    // Three rows give four parts because every copied line, the last one included, ends with a
    // line break.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[3], QString());
    const auto row = [&](int r) {
      return QStringList{table.item(r, 0)->text(), "Warning", "Full scan", "Nothing to update", ""}.join('\t');
    };
    QCOMPARE(lines[0], row(2));
    QCOMPARE(lines[1], row(3));
    QCOMPARE(lines[2], row(0));
    QCOMPARE(lines[0].count('\t'), 4);
  }

  void keys() {
    StoreNothingToUpdate(*product_, 1700000000);
    LogTab tab;
    LogTableWidget& table = *tab.logTree;
    QObject::disconnect(&table, &LogTableWidget::save, &tab, nullptr);  // no dialog here
    QSignalSpy saves(&table, &LogTableWidget::save);
    QSignalSpy refreshes(&table, &LogTableWidget::refresh);
    // The table has not been loaded yet, so there is nothing to save and the key must not emit the
    // signal.
    QTest::keyClick(&table, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves.count(), 0);  // no rows
    tab.refresh();
    QTest::keyClick(&table, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(saves.count(), 1);
    QTest::keyClick(&table, Qt::Key_F5);
    QCOMPARE(refreshes.count(), 1);
    // A known text, so that a copy which wrongly emptied or replaced the clipboard would be seen.
    // The refreshes before it select no row.
    QApplication::clipboard()->setText("before");
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));  // nothing selected
    table.selectRow(0);
    QTest::keyClick(&table, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->text().endsWith("\tNothing to update\t\n"));
    QCOMPARE(table.copyAction->text(), QString("Copy to clipboard\tCtrl+C"));
    QCOMPARE(table.saveAction->text(), QString("Save log to file\tCtrl+S"));
    QCOMPARE(table.refreshAction->text(), QString("Refresh log\tF5"));
  }

  void aRightClickKeepsTheSelection() {
    for (int i = 0; i < 3; ++i) StoreNothingToUpdate(*product_, 1700000000 + i);
    LogTab tab;
    tab.show();
    tab.refresh();
    LogTableWidget& table = *tab.logTree;
    table.selectRow(0);
    // The table must be shown and filled by now, or the cell would have no position to click on.
    const QPoint third = table.visualItemRect(table.item(2, 2)).center();
    QTest::mouseClick(table.viewport(), Qt::RightButton, {}, third);
    QCOMPARE(table.selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table.selectionModel()->selectedRows()[0].row(), 0);
    // The same point with the left button does move the selection, which proves that the right
    // click really landed on the third row.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(table.selectionModel()->selectedRows()[0].row(), 2);
  }

  // A selected row grows to show its whole text; it shrinks back when it is
  // no longer selected.
  void selectedRowsShowTheirWholeText() {
    for (int i = 0; i < 3; ++i) StoreTaskStopped(*product_, 1700000000 + i, ES::Severity::Warning);
    LogTab tab;
    tab.show();
    tab.refresh();
    LogTableWidget& table = *tab.logTree;
    // Without this the texts could fit on one line, and a selected row would have no reason to
    // grow.
    table.setColumnWidth(3, 60);  // the long lines wrap
    QCOMPARE(table.rowHeight(0), 15);
    table.selectRow(0);
    QVERIFY2(table.rowHeight(0) > 15, qPrintable(QString::number(table.rowHeight(0))));
    // Adds rows 1 and 2 to the selection, whereas selectRow below replaces it: rows 0 and 2 must
    // then shrink to the default height while row 1, still selected, stays tall.
    table.setRangeSelected(QTableWidgetSelectionRange(1, 0, 2, 4), true);
    QVERIFY(table.rowHeight(2) > 15);
    table.selectRow(1);
    QCOMPARE(table.rowHeight(0), 15);
    QCOMPARE(table.rowHeight(2), 15);
    QVERIFY(table.rowHeight(1) > 15);
  }

  void theContextMenu_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("select");
    // One digit for each menu action in order, 1 when enabled: the third works on an empty table,
    // the second needs rows and the first a selection.
    QTest::addColumn<QString>("enabled");
    QTest::newRow("empty table") << 0 << false << "001";
    QTest::newRow("rows, none selected") << 2 << false << "011";
    QTest::newRow("a row selected") << 2 << true << "111";
  }
  void theContextMenu() {
    QFETCH(int, rows);
    QFETCH(bool, select);
    QFETCH(QString, enabled);
    for (int i = 0; i < rows; ++i) StoreNothingToUpdate(*product_, 1700000000 + i);
    LogTab tab;
    tab.show();
    tab.refresh();
    if (select) tab.logTree->selectRow(1);
    QString seen;
    bool ran = false;
    // Arranged before the event is sent, since the menu runs its own event loop and would
    // otherwise hold the test.
    OnNext<QMenu>([&](QMenu* menu) {
      for (QAction* action : menu->actions()) seen += action->isEnabled() ? '1' : '0';
      menu->close();
    }, &ran);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), tab.logTree->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(tab.logTree->viewport(), &event);
    QVERIFY(ran);
    QCOMPARE(seen, enabled);
  }

  // The main window's filter blanks and disables the combo boxes; clearing
  // it gives them back their earlier choice, even after two filters in a row.
  void theMainWindowsFilter() {
    LogTab tab;
    tab.setLogFilter(QString());  // nothing saved: "Warnings" stays
    QCOMPARE(tab.eventsFilter->currentIndex(), 2);
    tab.periodFilter->setCurrentIndex(1);
    tab.setLogFilter("( (RuntimeTaskId == i'1009') )");
    // The combo boxes are already disabled and at -1 here. Saving their state again would lose the
    // user's choice, which the checks at the end would reveal.
    tab.setLogFilter("( (RuntimeTaskId == i'1010') )");
    QCOMPARE(tab.eventsFilter->currentIndex(), -1);
    QVERIFY(!tab.eventsFilter->isEnabled() && !tab.periodFilter->isEnabled());
    QCOMPARE(tab.effectiveFilter(), QString("( (RuntimeTaskId == i'1010') )"));
    tab.refresh();
    QCOMPARE(product_->events->Extractions().size(), std::size_t{0});  // counted, nothing to fetch
    tab.setLogFilter(QString());
    QCOMPARE(tab.periodFilter->currentIndex(), 1);
    QCOMPARE(tab.eventsFilter->currentIndex(), 2);
    QVERIFY(tab.eventsFilter->isEnabled() && tab.periodFilter->isEnabled());
  }

  // Saving writes every matching event through the history's export, with
  // the privileges' lock held while the dialog is open.
  void savingTheLog() {
    StoreWarnings(*product_, 250);
    // The latest date and the last one stored, so it must be the first line of the file.
    StoreNothingToUpdate(*product_, 1700000050);
    LogTab tab;
    tab.show();
    tab.refresh();
    const QString name = folder_.filePath("saved.txt");
    bool ran = false;
    // Starts as the failing value, so the check below cannot pass unless the dialog's callback
    // really made the call and saw it refused.
    bool serviceCallDuringDialog = true;
    OnNext<QFileDialog>([&](QFileDialog* dialog) {
      VigilManager::QuarantineSize size;
      serviceCallDuringDialog = VigilManager::getQuarantineSize(size);
      QCOMPARE(dialog->windowTitle(), QString("Save log as"));
      dialog->selectFile(name);
      // QFileDialog's own accept() is protected; through QDialog it is public, and the virtual
      // call still runs the file dialog's version.
      static_cast<QDialog*>(dialog)->accept();
    }, &ran);
    // The slot runs directly within the emit, dialog and export included, so the file is complete
    // when the next lines read it.
    emit tab.logTree->save();
    QVERIFY(ran);
    QVERIFY(!serviceCallDuringDialog);
    QFile file(name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // 250 copies and the one stored after them: the export is not limited to the 100 events of the
    // page on screen.
    QCOMPARE(lines.size(), 251);
    QVERIFY(lines[0].endsWith("\tWarning\tFull scan\tNothing to update"));  // the newest
  }

  // A failed save says why, in the user's language where the words are the
  // client's own (here French).
  void aFailedSaveSaysWhy_data() {
    QTest::addColumn<QString>("target");  // under the test's folder
    QTest::addColumn<bool>("readable");   // the events can be read
    QTest::addColumn<QString>("why");     // <name>: the target's whole name, <folder> its folder's
    QTest::newRow("no such folder") << "missing/saved.txt" << true << "Cannot open <folder>: No such file or directory";
    QTest::newRow("a symbolic link") << "link.txt" << true << "<name> is a symbolic link: name the file itself";
    QTest::newRow("events not read") << "unread.txt" << false
                                     << QString::fromUtf8("Les événements n'ont pas pu être lus dans le journal "
                                                          "des événements.");
  }
  void aFailedSaveSaysWhy() {
    QFETCH(QString, target);
    QFETCH(bool, readable);
    QFETCH(QString, why);
    StoreWarnings(*product_, 1);
    // The link's target need not exist. The folder is shared by all data rows, so later rows find
    // the link already there and this call just returns false.
    QFile::link(folder_.filePath("elsewhere.txt"), folder_.filePath("link.txt"));
    Settings::get().langIndex = 2;  // fr
    Settings::get().setupLanguage();
    LogTab tab;
    tab.show();
    tab.refresh();
    // Set up after the refresh, so the tab loads normally and the failure meets only the save's
    // reading.
    if (!readable) {
      Standins::Failure failure;
      failure.kind = Standins::Failure::Status;
      product_->server.Script().Add(ES::EventStorageCommand::Extract, failure);
    }
    const QString name = folder_.filePath(target);
    bool chosen = false, told = false;
    QString text, reason;
    OnNext<QFileDialog>([&](QFileDialog* dialog) {
      dialog->selectFile(name);
      static_cast<QDialog*>(dialog)->accept();
      // Waited for from inside the first callback, because the message box can open only once the
      // file dialog has closed. If the dialog is still up when the timer fires, the type does not
      // match and it tries again.
      OnNext<QMessageBox>([&](QMessageBox* box) {
        text = box->windowTitle() + ": " + box->text();
        reason = box->informativeText();
        box->accept();
      }, &told);
    }, &chosen);
    tab.logTree->saveAction->trigger();
    // Back to English before any check: a failing check returns at once and would leave French to
    // the tests that follow.
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
    QVERIFY(chosen && told);
    // (The dialog may make a name in a folder that does not exist its own.)
    const QString prefix = "Erreur: Impossible d'enregistrer le journal dans le fichier ";
    QVERIFY2(text.startsWith(prefix) && text.endsWith("/" + target), qPrintable(text));
    const QString saved = text.mid(prefix.size());
    // The expected reason is built from the name the message shows, so it holds whatever path the
    // dialog made of the selected one.
    QCOMPARE(reason, why.replace("<name>", saved).replace("<folder>", QFileInfo(saved).path()));
  }

  void aCancelledSaveWritesNothing() {
    StoreWarnings(*product_, 1);
    LogTab tab;
    tab.show();
    tab.refresh();
    const std::size_t extractions = product_->events->Extractions().size();
    bool ran = false;
    OnNext<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); }, &ran);
    emit tab.logTree->save();
    QVERIFY(ran);
    // An export has to extract the events it writes, so an unchanged number shows that the
    // rejected dialog ended the save before it began.
    QCOMPARE(product_->events->Extractions().size(), extractions);
  }

  // In every language the date, severity, task and event columns are as
  // wide as their texts (a row of every severity) and titles; the
  // information column, stretched, takes the rest.
  void everyColumnShowsItsTextsWhole() {
    // Together with the three events below this makes the six rows checked in every language, with
    // all three severities among them.
    StoreWarnings(*product_, 3);
    StoreNothingToUpdate(*product_, 1700000050);
    StoreTaskStopped(*product_, 1700000060, ES::Severity::Info);
    StoreTaskStopped(*product_, 1700000070, ES::Severity::Critical);
    LogTab tab;
    // The width matters: refresh() limits the task and event columns to a third of the table's, so
    // a narrower tab could cut texts that fit at this size.
    tab.resize(775, 419);
    tab.show();
    tab.eventsFilter->setCurrentIndex(0);  // every event
    QVERIFY(tab.logTree->horizontalHeader()->stretchLastSection());
    for (int language = 0; language < Settings::kLangCount; ++language) {
      Settings::get().langIndex = language;
      Settings::get().setupLanguage();
      QCoreApplication::processEvents();  // the language change reloads the shown tab
      QCOMPARE(tab.logTree->rowCount(), 6);
      // sizeHintForColumn is public in the base class but protected in the table classes, hence
      // the base pointer.
      const QAbstractItemView* view = tab.logTree;
      for (int column : {0, 1, 2, 3}) {
        const int need = std::max(view->sizeHintForColumn(column),
                                  tab.logTree->horizontalHeader()->sectionSizeHint(column));
        QVERIFY2(tab.logTree->columnWidth(column) >= need,
                 qPrintable(QString("%1: column %2 is %3 of %4").arg(Settings::langCodes[language]).arg(column)
                                .arg(tab.logTree->columnWidth(column)).arg(need)));
      }
    }
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
    QCoreApplication::processEvents();
  }

  void theLanguageChangesInPlace() {
    StoreWarnings(*product_, 3);
    LogTab tab;
    tab.show();
    // The tab is shown, so this change also does the first load; no explicit refresh is needed.
    tab.recordsPerPage->setCurrentIndex(1);
    Settings::get().langIndex = 1;
    Settings::get().setupLanguage();
    QCoreApplication::processEvents();
    // Setting the form's texts again may reset the combo boxes, so changeEvent saves their choices
    // and puts them back.
    QCOMPARE(tab.eventsFilter->currentIndex(), 2);
    QCOMPARE(tab.recordsPerPage->currentIndex(), 1);
    QCOMPARE(tab.eventsFilter->currentText(), QString::fromUtf8("Предупреждения"));
    QCOMPARE(tab.logTree->horizontalHeaderItem(0)->text(), QString::fromUtf8("Дата"));
    // The label and the severity names are made during a load, not by the form, so they change
    // language only because a shown tab reloads. The label still ends with the count, 3.
    QVERIFY(tab.logRecordsLabel->text().endsWith(" 3"));
    QVERIFY(!tab.logRecordsLabel->text().startsWith("Records"));
    QCOMPARE(tab.logTree->item(0, 1)->text(), QString::fromUtf8("Предупреждение"));
    QVERIFY(tab.logTree->copyAction->text().startsWith(QString::fromUtf8("Копировать")));
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
    QCoreApplication::processEvents();
    QCOMPARE(tab.logTree->horizontalHeaderItem(0)->text(), QString("Date"));
  }

 private:
  // One folder for the whole run, holding the saved files and the link; it is removed with the
  // test object.
  QTemporaryDir folder_;
  std::unique_ptr<admin_facade_testing::StandinProduct> product_;
};

QTEST_MAIN(LogTabTest)
#include "log_tab_test.moc"
