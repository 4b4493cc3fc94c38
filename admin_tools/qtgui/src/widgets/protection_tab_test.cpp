// The protection tab against the stand-in product in-process, laid out as
// the installed product (tasks 6, 8, 9, 10, 15): the task tree, the frames
// from the event log's state changes and the run counters, the frame
// actions and the buttons.
#include "admin_tools/qtgui/src/widgets/protection_tab.h"

#include <unistd.h>

#include <ctime>
#include <memory>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/widgets/restart_scan_dialog.h"
#include "admin_tools/qtgui/src/widgets/scan_area_dialog.h"
#include "admin_tools/qtgui/src/widgets/scan_results_dialog.h"
#include "admin_tools/qtgui/src/widgets/testing/product_setup.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "event_storage/src/stored_events.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace C = BLIface::Commands;
namespace BLS = BLIface::Settings;
namespace ES = Vigil::EventStorage;
using TaskClass = BLIface::Task::TaskClass;
using TS = Loom::Settings::TaskState;
using TSR = Loom::Settings::TaskStateReason;
using Vigil::Settings::Schedule::StartRuleType;

namespace {

// One state change of a task's run, `age` seconds ago.
struct Change {
  TS::Type state;
  TSR::Type reason;
  long age;
};

// The opening tag the frames put before a link's text. The tests compare label texts whole, so the
// href, the colour and the decoration have to match the tab's markup character for character.
const QString kLink = "<a href=\"#\" style=\"color: #ffffff; text-decoration: underline;\">";

// Reads a frame's colour back from its style sheet by plain substring search. The words are tried
// in the order red, yellow, green, so a sheet that holds two of them counts as the earlier one,
// and one that holds none gives "none".
QString Colour(const QWidget* frame) {
  for (const char* word : {"red", "yellow", "green"})
    if (frame->styleSheet().contains(word)) return word;
  return "none";
}

// QIcon has no equality operator, so both icons are rendered at 16 pixels and their images
// compared.
bool SameIcon(const QIcon& icon, const QString& name) {
  return icon.pixmap(16).toImage() == QIcon(name).pixmap(16).toImage();
}

}  // namespace

class ProtectionTabTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this once, before the first test, so the program folder and the schedule
  // functions handed to utils are shared by all the tests.
  void initTestCase() {
    QVERIFY(folder_.setUp());
    utils::setScheduleCalls({&VigilManager::getTaskSchedule, &VigilManager::scheduleQuery});
  }
  // Runs before each test and again before each row of a data-driven one. A new product means its
  // request counts, event log and tasks carry nothing over, which the checks on absolute counts
  // rely on.
  void init() {
    product_ = qtgui_testing::FreshProduct(true);
    tab_ = std::make_unique<ProtectionTab>();
    VigilManager::AVProductInfo info;
    // Any date other than 0 would do; 0 means no product is installed and would leave the tab
    // blank in every test.
    info.AVProductInstallationDate = 1700000000;
    tab_->setAppInfo(info);
  }
  void cleanup() {
    // The tab goes before the product it reads from, the reverse of the order in init().
    tab_.reset();
    product_.reset();
  }

  // No product information: nothing is asked, nothing shown.
  void withoutProductInformation() {
    // Replaces the information set in init() by a default one, whose installation date is 0.
    tab_->setAppInfo({});
    // Gives the tree a task it would otherwise list, so that the empty tree below is the work of
    // the missing product information and not of a product with nothing to show.
    product_->model->SetSchedule(9, Rule(StartRuleType::PS));
    tab_->refresh();
    QCOMPARE(tab_->taskTree->topLevelItemCount(), 0);
    for (QPushButton* frame : {tab_->checkCompFrame, tab_->checkSelectedFrame, tab_->updateBasesFrame}) {
      QVERIFY(!frame->isEnabled());
      QCOMPARE(Colour(frame), "red");
    }
    // The casts bring labels of a derived class to QLabel*, because a braced list in a range-for
    // needs one common element type.
    for (QLabel* label : {static_cast<QLabel*>(tab_->lastCheckLabel), static_cast<QLabel*>(tab_->checkStatus),
                          static_cast<QLabel*>(tab_->lastSelectedCheckLabel),
                          static_cast<QLabel*>(tab_->selectedCheckStatus), tab_->lastUpdateLabel,
                          tab_->updateBasesStatus})
      QVERIFY(label->text().isEmpty());
    QVERIFY(!tab_->suspendButton->isEnabled());
    QVERIFY(!tab_->stopButton->isEnabled());
    // The product was made just before the tab, so this count also covers the tab's constructor:
    // building it sends no request either.
    QCOMPARE(product_->Received(), std::size_t{0});
  }

  // Only the user's tasks and the quarantine scan, only with a schedule or
  // while they run; running, resumed, suspended, then the rest.
  void theTaskTree() {
    product_->model->SetSchedule(9, Rule(StartRuleType::PS));
    product_->model->SetSchedule(10, Rule(StartRuleType::BR));
    product_->model->SetSchedule(3, Rule(StartRuleType::PS));  // not the user's
    BLS::TaskDescription temporary;
    QVERIFY(product_->model->Create(L"Temporary scanner", Vigil::Settings::ODSSettings(), temporary).IsOk());
    unsigned long long run = 0, update = 0;
    // Start takes the persistent identifier and fills in the run's own one; Suspend below takes
    // the latter. Mixing up the two identifiers would address another task or none.
    QVERIFY(product_->model->Start(temporary.TaskId.Id, run).IsOk());
    QVERIFY(product_->model->Suspend(run).IsOk());
    // The update has no schedule, so it is listed only because it runs, and its third column stays
    // empty.
    QVERIFY(product_->model->Start(6, update).IsOk());
    tab_->refresh();

    QStringList rows;
    for (int i = 0; i < tab_->taskTree->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* row = tab_->taskTree->topLevelItem(i);
      // Only the first word of the state is kept: a running task's text goes on with a percentage,
      // as in "Started (0% completed)", which would make the comparison depend on progress.
      rows << row->text(0) + " | " + row->text(1).section(' ', 0, 0) + " | " + row->text(2);
    }
    QCOMPARE(rows, QStringList({"Update bases | Started | ", "Temporary scanner | Suspended | ",
                                "Entire system scan | Stopped | Start on Anti-Virus startup",
                                "Quarantine scan | Stopped | Start after bases update"}));
    // Looks the row up by its index at each call, so that no item pointer is held while the tree
    // may be filled again.
    const auto row = [&](int i) { return tab_->taskTree->topLevelItem(i); };
    QVERIFY(row(0)->text(1).startsWith("Started ("));
    QVERIFY(row(0)->text(1).endsWith("% completed)"));
    QCOMPARE(row(2)->text(1), "Stopped");
    QVERIFY(SameIcon(row(0)->icon(0), ":/images/ico_task_update_user_16.png"));
    QVERIFY(SameIcon(row(1)->icon(0), ":/images/ico_task_scan_user_16.png"));
    // The quarantine scan is listed but is not one of the user's own tasks, hence the system icon
    // where the rows above have the user one.
    QVERIFY(SameIcon(row(3)->icon(0), ":/images/ico_task_system_admin_16.png"));
    // At its normal width the column shows the schedule whole, so there is no tool tip; the
    // narrowed column at the end of this test is the opposite case.
    QVERIFY(row(2)->toolTip(2).isEmpty());

    // The update runs: stop only; the suspended scan: resume and stop.
    tab_->taskTree->setCurrentItem(row(0));
    QVERIFY(!tab_->suspendButton->isEnabled());
    QVERIFY(tab_->stopButton->isEnabled());
    tab_->taskTree->setCurrentItem(row(1));
    QCOMPARE(tab_->suspendButton->text(), "Resume");
    QVERIFY(tab_->suspendButton->isEnabled());
    // The same button suspends a running task and resumes a suspended one. The click has to send
    // exactly one resume request and update the buttons by itself, since nothing here calls
    // refresh() before the next check.
    tab_->suspendButton->click();
    QCOMPARE(product_->Count(C::kInterface, C::Resume_Task), std::size_t{1});
    QVERIFY(!tab_->suspendButton->isEnabled());
    tab_->taskTree->setCurrentItem(row(2));
    QVERIFY(!tab_->stopButton->isEnabled());

    // The row stays selected across a refresh; a narrow column gets tool tips.
    tab_->taskTree->header()->setStretchLastSection(false);
    // Takes effect only because the last section no longer stretches: a stretched one fills the
    // rest of the header whatever width it is given. At 40 pixels the schedule's text does not
    // fit.
    tab_->taskTree->setColumnWidth(2, 40);
    tab_->refresh();
    // Row 2 was made current before the refresh; the selection is checked by the task's name, not
    // by the item.
    QCOMPARE(tab_->taskTree->currentItem()->text(0), "Entire system scan");
    QCOMPARE(tab_->taskTree->currentItem()->toolTip(2), "Start on Anti-Virus startup");
  }

  // A scan frame from the task's state changes (newest first) and the
  // counters of its latest run.
  void scanFrames_data() {
    // The column names and types have to match the QFETCH calls in scanFrames(), which look the
    // values up by name.
    QTest::addColumn<int>("task");
    QTest::addColumn<QList<int>>("changes");  // state, reason, age: three numbers a change
    QTest::addColumn<int>("threats");
    QTest::addColumn<int>("notCured");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colour");
    // An age of 120 seconds reads as "2 min", so the rows below that end in a completion 120
    // seconds ago all share this text.
    const QString completed = "Completed " + kLink + "2 min</a> ago";
    const QString found = kLink + "3 threat(s)</a> has been detected during the last scan";
    QTest::newRow("full scan never ran") << 9 << QList<int>() << 0 << 0 << "Not accomplished yet"
                                         << "Scan has not been performed" << "yellow";
    // The texts are those of the entire scan that never ran, but the frame is green: a missing
    // selected files scan is no reason for a warning, a missing entire scan is.
    QTest::newRow("custom scan never ran") << 15 << QList<int>() << 0 << 0 << "Not accomplished yet"
                                           << "Scan has not been performed" << "green";
    QTest::newRow("completed clean")
        << 9 << QList<int>{TS::Started, TSR::User, 300, TS::Stopped, TSR::Completion, 120} << 0 << 0
        << completed << "No threats detected during the last scan" << "green";
    // Three threats found and none left uncured give yellow; the next row leaves one uncured and
    // turns the same text red.
    QTest::newRow("threats all cured")
        << 15 << QList<int>{TS::Started, TSR::User, 300, TS::Stopped, TSR::Completion, 120} << 3 << 0
        << completed << found << "yellow";
    QTest::newRow("threats not cured")
        << 9 << QList<int>{TS::Started, TSR::User, 300, TS::Stopped, TSR::Completion, 120} << 3 << 1
        << completed << found << "red";
    // A failure outranks the counters: although 3 threats are set, the status names the error, and
    // the last run is shown without a link.
    QTest::newRow("failed after threats")
        << 9 << QList<int>{TS::Started, TSR::User, 300, TS::Failed, TSR::InternalError, 120} << 3 << 1
        << "Stopped 2 min ago" << "Error occured during the last scan" << "red";
    // A run stopped by the user is no completion, so the status stays as if the scan had never
    // been performed, and the colour is that of a custom scan that never ran. The time still links
    // to the run's counters.
    QTest::newRow("stopped by the user")
        << 15 << QList<int>{TS::Started, TSR::User, 300, TS::Stopped, TSR::User, 120} << 0 << 0
        << "Stopped " + kLink + "2 min</a> ago" << "Scan has not been performed" << "green";
    // The same rule as for a stopped run: without a completion the entire scan's frame stays
    // yellow.
    QTest::newRow("suspended")
        << 9 << QList<int>{TS::Started, TSR::User, 300, TS::Suspended, TSR::User, 120} << 0 << 0
        << "Suspended " + kLink + "2 min</a> ago" << "Scan has not been performed" << "yellow";
    // An earlier completion ends the walk: the later run is the one shown.
    QTest::newRow("running again")
        << 9
        << QList<int>{TS::Started, TSR::User, 900, TS::Stopped, TSR::Completion, 800, TS::Started, TSR::User,
                      60}
        << 0 << 0 << "0% completed" << "No threats detected during the last scan" << "green";
  }
  void scanFrames() {
    QFETCH(int, task);
    QFETCH(QList<int>, changes);
    QFETCH(int, threats);
    QFETCH(int, notCured);
    QFETCH(QString, last);
    QFETCH(QString, status);
    QFETCH(QString, colour);
    const int runtime = 1234;
    // Takes three numbers a step and stops before an incomplete group, so an empty list logs
    // nothing. The rows give the changes oldest first, while the tab reads newest first: for
    // "running again" it meets the start 60 seconds ago, then the completion 800 seconds ago, and
    // has no need of the start before that.
    for (int i = 0; i + 2 < changes.size(); i += 3)
      Log(task, runtime, TS::Type(changes[i]), TSR::Type(changes[i + 1]), changes[i + 2]);
    // This is the newest change in the log and a failure. Were the task's identifier not part of
    // the filter, every row would show an error in place of its own result.
    Log(task + 1, 99, TS::Failed, TSR::InternalError, 1);  // another task's change
    // The replies are read, changed and set back, so the fields not touched here keep their
    // values.
    auto replies = product_->statistics->Get();
    replies.ods_task.ThreatsFound = threats;
    replies.ods_task.NotCuredObjects = notCured;
    product_->statistics->Set(replies);

    tab_->updateTaskBar(task);
    const bool full = task == 9;
    QPushButton* frame = full ? tab_->checkCompFrame : tab_->checkSelectedFrame;
    QCOMPARE((full ? tab_->lastCheckLabel : tab_->lastSelectedCheckLabel)->text(), last);
    QCOMPARE((full ? tab_->checkStatus : tab_->selectedCheckStatus)->text(), status);
    QCOMPARE(Colour(frame), colour);
    QVERIFY(frame->isEnabled());
    const auto& history = full ? tab_->fullScanHistory() : tab_->customScanHistory();
    // With no change logged the history keeps 0, its mark for no known run.
    QCOMPARE(history.runtimeTaskId, changes.isEmpty() ? 0 : runtime);

    const auto extraction = product_->events->Extractions().back();
    // The number is written out instead of taken from kHistoryLimit, so a change of the constant
    // has to be made here too.
    QCOMPARE(extraction.limit, 1000u);
    // Only the beginning of the filter is fixed; what follows is left open. The states left out,
    // 2, 4, 6 and 8, do not include stopped (0), started (3) or suspended (5), which the history
    // needs.
    QVERIFY(QString::fromStdWString(extraction.filter)
                .startsWith(QString("( (ObjectID == i'6146') and (TaskId == i'%1') and (TaskState != i'4') and "
                                    "(TaskState != i'2') and (TaskState != i'6') and (TaskState != i'8') )")
                                .arg(task)));
  }

  // A scan that runs again shows that it runs, and its frame keeps the last
  // completed run's result: the counters asked for are that run's.
  void aRunningScanKeepsTheLastResult() {
    // Both scans go through the same steps, as each frame has its own labels and its own history.
    for (int task : {9, 15}) {
      Log(task, 77, TS::Started, TSR::User, 900);
      Log(task, 77, TS::Stopped, TSR::Completion, 800);
      Log(task, 88, TS::Started, TSR::User, 60);
    }
    auto replies = product_->statistics->Get();
    replies.ods_task.ThreatsFound = 3;
    product_->statistics->Set(replies);
    for (int task : {9, 15}) {
      tab_->updateTaskBar(task);
      const bool full = task == 9;
      QCOMPARE((full ? tab_->lastCheckLabel : tab_->lastSelectedCheckLabel)->text(), QString("0% completed"));
      QCOMPARE((full ? tab_->checkStatus : tab_->selectedCheckStatus)->text(),
               kLink + "3 threat(s)</a> has been detected during the last scan");
      // Run 88 is the one going on, yet the history describes 77, the latest completed one.
      QCOMPARE((full ? tab_->fullScanHistory() : tab_->customScanHistory()).runtimeTaskId, 77);
      // The reply set above is not tied to a run, so the label alone cannot tell whose counters
      // were asked for; the recorded request can.
      QCOMPARE(product_->statistics->Requests().back().task, 77ull);
    }
  }

  // Dates past January 2038 (beyond 31 bits) keep their order: a start
  // after the latest completion is a run going on.
  void datesPast2038() {
    // 2147483648, one more than a signed 32-bit number holds. The LL suffix matters, since the
    // shift would overflow a 32-bit int. Cut to 32 bits, these dates would turn negative and their
    // comparison with others would go wrong.
    const long long wrap = 1LL << 31;
    LogAt(9, 77, TS::Stopped, TSR::Completion, wrap + 60);
    LogAt(9, 88, TS::Started, TSR::User, wrap + 3600);
    tab_->updateTaskBar(9);
    QCOMPARE(tab_->fullScanHistory().lastCompletion, std::time_t(wrap + 60));
    QCOMPARE(tab_->fullScanHistory().lastStart, std::time_t(wrap + 3600));
    // The start at wrap + 3600 is later than the completion at wrap + 60, so the frame shows
    // progress and not "Completed".
    QCOMPARE(tab_->lastCheckLabel->text(), QString("0% completed"));
  }

  // The services cannot be reached: blank, red, disabled frames and an
  // empty tree; the history keeps what it had.
  void unreachableServices() {
    Log(9, 77, TS::Stopped, TSR::Completion, 60);
    product_->model->SetSchedule(9, Rule(StartRuleType::PS));
    tab_->refresh();
    // First a good refresh, so that the history and the tree hold something whose keeping or
    // clearing can be told afterwards.
    QCOMPARE(tab_->fullScanHistory().runtimeTaskId, 77);
    QCOMPARE(Colour(tab_->checkCompFrame), "green");
    QCOMPARE(tab_->taskTree->topLevelItemCount(), 1);
    // Kept connections would still reach the product: gone too, as when the
    // product went away.
    ::unlink((product_->folder / "1415").c_str());
    Vigil::AdminFacade::get()->resetClients();
    tab_->refresh();
    QCOMPARE(tab_->taskTree->topLevelItemCount(), 0);
    QVERIFY(!tab_->checkCompFrame->isEnabled());
    QCOMPARE(Colour(tab_->checkCompFrame), "red");
    QVERIFY(tab_->lastCheckLabel->text().isEmpty());
    QCOMPARE(tab_->fullScanHistory().runtimeTaskId, 77);
    QVERIFY(tab_->fullScanHistory().lastCompletion > 0);
  }

  // The update's frame by the bases' date and state. The state alone sets status and colour (0 and
  // 3 red, 2 yellow, 1 green); the date gives the text of the last update.
  void updateFrame_data() {
    QTest::addColumn<long long>("basesDate");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("colour");
    // 3600 seconds back, which reads as "1 hour(s)"; the rows only differ in the state.
    const long long hourAgo = std::time(nullptr) - 3600;
    // A date of 0 stands for no update at all, so no age is worked out from it.
    QTest::newRow("no bases") << 0LL << 0 << "Not accomplished yet" << "Anti-Virus bases are not installed"
                              << "red";
    QTest::newRow("archaic") << hourAgo << 3 << "Updated 1 hour(s) ago"
                             << "Anti-Virus bases are totally out of date" << "red";
    QTest::newRow("outdated") << hourAgo << 2 << "Updated 1 hour(s) ago" << "Anti-Virus bases are out of date"
                              << "yellow";
    QTest::newRow("up to date") << hourAgo << 1 << "Updated 1 hour(s) ago" << "Anti-Virus bases are up to date"
                                << "green";
  }
  // Checks the frame twice: at rest against the row's texts and colour, then with the update
  // running, when progress takes the place of the last update's age whatever the state of the
  // bases.
  void updateFrame() {
    QFETCH(long long, basesDate);
    QFETCH(int, state);
    QFETCH(QString, last);
    QFETCH(QString, status);
    QFETCH(QString, colour);
    auto replies = product_->statistics->Get();
    // Both dates are set alike, so the row holds whichever of the two the frame reads.
    replies.update.CurrentAVBasesDate = replies.update.LastUpdateAVBasesDate = basesDate;
    replies.update.CurrentBasesState = Loom::Update::AVBasesState::Type(state);
    product_->statistics->Set(replies);
    tab_->updateTaskBar(6);
    QCOMPARE(tab_->lastUpdateLabel->text(), last);
    QCOMPARE(tab_->updateBasesStatus->text(), status);
    QCOMPARE(Colour(tab_->updateBasesFrame), colour);
    unsigned long long run = 0;
    product_->model->Start(6, run);
    tab_->updateTaskBar(6);
    QVERIFY(tab_->lastUpdateLabel->text().endsWith("% completed"));
  }

  // Statistics the product could not store some counts in give no state of
  // the bases: the update's frame says so in yellow, still starts the update
  // and shows its run; the scans' frames show what the event log and their
  // runs' own counters tell, as ever. Neither reads as services that do not
  // answer, nor as ones that fail.
  void incompleteStatistics() {
    product_->ledger->RecordUpdate(std::time(nullptr) - 3600, 6, 50, TSR::Completion);
    Vigil::Statistics::ScanCounters counted;
    counted.ThreatsFound = 3;
    // The ledger's run 77 is the one logged below as started and completed. The frame finds the
    // run in the event log and then asks for its counters, so the two identifiers have to agree.
    product_->ledger->RecordScan(std::time(nullptr) - 120, 9, 77, counted, {L"Threat"});
    Log(9, 77, TS::Started, TSR::User, 300);
    Log(9, 77, TS::Stopped, TSR::Completion, 120);
    tab_->refresh();
    QCOMPARE(tab_->updateBasesStatus->text(), QString("Anti-Virus bases are up to date"));
    QCOMPARE(tab_->lastUpdateLabel->text(), QString("Updated 1 hour(s) ago"));
    const QString found = kLink + "3 threat(s)</a> has been detected during the last scan";
    QCOMPARE(tab_->checkStatus->text(), found);

    product_->LoseACount();
    tab_->refresh();
    // An answer that says the statistics are incomplete is still an answer; taking it for silence
    // would leave the frame as it was, not yellow.
    QVERIFY(VigilManager::servicesAnswering());
    QVERIFY(tab_->updateBasesFrame->isEnabled());
    QCOMPARE(Colour(tab_->updateBasesFrame), "yellow");
    QCOMPARE(tab_->updateBasesStatus->text(),
             QString("The state of the bases is unknown: the statistics are incomplete"));
    // The age of the last update comes from the same statistics as the state, so it is left blank
    // and not shown as "Not accomplished yet".
    QVERIFY(tab_->lastUpdateLabel->text().isEmpty());
    QVERIFY(tab_->checkCompFrame->isEnabled());
    QCOMPARE(tab_->lastCheckLabel->text(), "Completed " + kLink + "2 min</a> ago");
    QCOMPARE(tab_->checkStatus->text(), found);
    QCOMPARE(Colour(tab_->checkCompFrame), "yellow");

    // The click goes through the real button, which would do nothing were the frame disabled.
    tab_->updateBasesFrame->click();
    QCOMPARE(product_->Count(C::kInterface, C::Start_Task), std::size_t{1});
    QVERIFY(tab_->lastUpdateLabel->text().endsWith("% completed"));
    // Starting the update does not make the bases' state known: only the line above it changes to
    // progress.
    QCOMPARE(tab_->updateBasesStatus->text(),
             QString("The state of the bases is unknown: the statistics are incomplete"));
  }

  // A product that says a run's own counters are incomplete: the scan's
  // frame says its results are unknown, in yellow, and its last run has no
  // link to counters it does not have (neither zeros nor an earlier run's);
  // the next whole answer shows them again.
  void aRunsIncompleteCounters() {
    Log(9, 77, TS::Started, TSR::User, 300);
    Log(9, 77, TS::Stopped, TSR::Completion, 120);
    auto replies = product_->statistics->Get();
    replies.ods_task.ThreatsFound = 3;
    product_->statistics->Set(replies);
    tab_->updateTaskBar(9);
    const QString found = kLink + "3 threat(s)</a> has been detected during the last scan";
    QCOMPARE(tab_->checkStatus->text(), found);

    // Makes the product answer the query for one run's counters with the incomplete-statistics
    // error. The event log is not affected, so the run and its completion stay known.
    product_->server.Script().Add(
        Vigil::Statistics::StatisticsCommand::GetODSTasksStatisticsByRuntimeTaskId,
        {Standins::Failure::Status, {},
         static_cast<Loom::protocol::Error::type_t>(Vigil::Statistics::kStatisticsIncomplete)},
        0);
    tab_->updateTaskBar(9);
    QVERIFY(VigilManager::servicesAnswering());
    QVERIFY(tab_->checkCompFrame->isEnabled());
    QCOMPARE(Colour(tab_->checkCompFrame), "yellow");
    QCOMPARE(tab_->checkStatus->text(),
             QString("The results of the last scan are unknown: the statistics are incomplete"));
    // The age comes from the event log and is still right; only the link is dropped, as there are
    // no counters to open.
    QCOMPARE(tab_->lastCheckLabel->text(), QString("Completed 2 min ago"));

    // With the scripted error gone the same call shows the threats and the link again: the tab
    // does not hold on to the unknown state.
    product_->server.Script().Clear();
    tab_->updateTaskBar(9);
    QCOMPARE(tab_->checkStatus->text(), found);
    QCOMPARE(tab_->lastCheckLabel->text(), "Completed " + kLink + "2 min</a> ago");
  }

  // A frame's action by the task's state; the task's row becomes current.
  void frameActions_data() {
    QTest::addColumn<int>("task");
    QTest::addColumn<int>("state");    // 0 stopped, 3 started, 5 suspended
    // -1 means that no dialog may come up; 0 is the dialog closed without a choice; other values
    // are its result codes.
    QTest::addColumn<int>("answer");   // of the restart-scan dialog
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("stops");
    QTest::addColumn<int>("resumes");
    QTest::addColumn<bool>("areaDialog");
    QTest::newRow("full scan stopped") << 9 << 0 << -1 << 1 << 0 << 0 << false;
    QTest::newRow("update stopped") << 6 << 0 << -1 << 1 << 0 << 0 << false;
    // A custom scan needs its area chosen first, so a click opens the area dialog and sends no
    // start request.
    QTest::newRow("custom scan stopped") << 15 << 0 << -1 << 0 << 0 << 0 << true;
    QTest::newRow("full scan running") << 9 << 3 << -1 << 0 << 0 << 0 << false;
    // A suspended update resumes at once; only the scans ask whether to resume or restart.
    QTest::newRow("update suspended") << 6 << 5 << -1 << 0 << 0 << 1 << false;
    QTest::newRow("full scan resumed") << 9 << 5 << RestartScanDialog::kResume << 0 << 0 << 1 << false;
    QTest::newRow("full scan restarted") << 9 << 5 << RestartScanDialog::kRestart << 1 << 1 << 0 << false;
    // The suspended run is stopped, but the new one waits for the area dialog, hence one stop and
    // no start, where the entire scan above has one of each.
    QTest::newRow("custom scan restarted") << 15 << 5 << RestartScanDialog::kRestart << 0 << 1 << 0 << true;
    QTest::newRow("restart cancelled") << 9 << 5 << 0 << 0 << 0 << 0 << false;
  }
  void frameActions() {
    QFETCH(int, task);
    QFETCH(int, state);
    QFETCH(int, answer);
    QFETCH(int, starts);
    QFETCH(int, stops);
    QFETCH(int, resumes);
    QFETCH(bool, areaDialog);
    unsigned long long run = 0;
    if (state != 0) QVERIFY(product_->model->Start(task, run).IsOk());
    if (state == 5) QVERIFY(product_->model->Suspend(run).IsOk());
    // Taken after the task was brought into its state, so a start made by this preparation cannot
    // count as one of the tab's. Nothing before this point stops or resumes a task, so those
    // counts need no such base.
    const std::size_t startsBefore = product_->Count(C::kInterface, C::Start_Task);
    bool asked = false;
    if (answer >= 0)
      QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<RestartScanDialog*>(QApplication::activeModalWidget());
        if (!dialog) qFatal("no restart-scan dialog");
        asked = true;
        dialog->done(answer);
      });
    tab_->restartTask(task);
    // Fails both when an expected dialog did not come up and when the row expects none but one was
    // answered.
    QCOMPARE(asked, answer >= 0);
    QCOMPARE(product_->Count(C::kInterface, C::Start_Task) - startsBefore, std::size_t(starts));
    QCOMPARE(product_->Count(C::kInterface, C::Stop_Task), std::size_t(stops));
    QCOMPARE(product_->Count(C::kInterface, C::Resume_Task), std::size_t(resumes));
    QCOMPARE(tab_->areaDialog()->isVisible(), areaDialog);
    tab_->areaDialog()->hide();
    if (areaDialog) {  // the stopped custom scan has no schedule: not listed
      QVERIFY(tab_->taskTree->currentItem() == nullptr);
      return;
    }
    QVERIFY(tab_->taskTree->currentItem() != nullptr);
    // Each row carries its task in the first column's UserRole data; the identifier is compared
    // because the names are not unique.
    QCOMPARE(tab_->taskTree->currentItem()->data(0, Qt::UserRole).value<VigilManager::TaskPWrapper>()
                 .getPersistentTaskId(),
             VigilManager::TaskId(task));
  }

  void failedLookUps() {
    ::unlink((product_->folder / "1415").c_str());
    // Collects the texts of the message boxes, which are compared together at the end, in the
    // order of the two calls.
    qtgui_testing::MessageBoxes boxes;
    tab_->restartTask(6);
    tab_->restartTask(9);
    QCOMPARE(boxes.seen, QStringList({"Error: Couldn't get update task", "Error: Couldn't get ODS task"}));
  }

  // The links: the run's counters under the frame's title, and its threats
  // in the event log.
  void links() {
    Log(9, 4321, TS::Started, TSR::User, 300);
    Log(9, 4321, TS::Stopped, TSR::Completion, 120);
    auto replies = product_->statistics->Get();
    replies.ods_task.ThreatsFound = 2;
    replies.ods_task.ScannedObjects = 17;
    product_->statistics->Set(replies);
    // Fills the histories first: the links carry only "#", so the run they stand for is taken from
    // what the last refresh read.
    tab_->refresh();
    QSignalSpy threats(tab_.get(), &ProtectionTab::showTaskThreats);
    // Emits the label's own signal, as a click on the link would, so the connection to the tab's
    // slot is tested as well.
    emit tab_->checkStatus->linkActivated("#");
    QCOMPARE(threats.size(), 1);
    QCOMPARE(threats.front().front().value<VigilManager::TaskId>(), 4321);
    emit tab_->selectedCheckStatus->linkActivated("#");  // the custom scan never ran
    // Still the one signal from before: with no run known for the custom scan there is no
    // identifier to send.
    QCOMPARE(threats.size(), 1);

    QString caption, scanned;
    // As the results dialog is modal, its contents are copied out and it is closed from a timer
    // set before the link is followed.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<ScanResultsDialog*>(QApplication::activeModalWidget());
      if (!dialog) qFatal("no scan results dialog");
      caption = dialog->resultsLabel->text();
      scanned = dialog->resultsTree->topLevelItem(0)->text(1);
      dialog->accept();
    });
    emit tab_->lastCheckLabel->linkActivated("#");
    QCOMPARE(caption, "Scan results for task \"Entire system scan\"");
    QCOMPARE(scanned, "17");
  }

  // The rows that rest on name and class: the name has to match whole, so "Temporary scanner 2" is
  // out, and the right name on a task of another class is out too.
  void userTasks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("taskClass");
    QTest::addColumn<bool>("user");
    QTest::newRow("temporary scanner") << "Temporary scanner" << int(TaskClass::ODS) << true;
    QTest::newRow("another scan") << "Temporary scanner 2" << int(TaskClass::ODS) << false;
    QTest::newRow("not a scan") << "Temporary scanner" << int(TaskClass::QS) << false;
  }
  // The class of a created task follows from the type of settings it is created with, which is why
  // the two branches differ only there.
  void userTasks() {
    QFETCH(QString, name);
    QFETCH(int, taskClass);
    QFETCH(bool, user);
    BLS::TaskDescription created;
    if (taskClass == TaskClass::ODS)
      QVERIFY(product_->model->Create(name.toStdWString(), Vigil::Settings::ODSSettings(), created).IsOk());
    else
      QVERIFY(product_->model->Create(name.toStdWString(), Vigil::Settings::QSSettings(), created).IsOk());
    VigilManager::TaskPWrapper task;
    QVERIFY(VigilManager::getTask(VigilManager::TaskId(created.TaskId.Id), task));
    QCOMPARE(ProtectionTab::isUserTask(task), user);
    // These three count as the user's by identifier alone, whatever their names; task 8, checked
    // last, is there in the product but belongs to none of the cases.
    for (VigilManager::TaskId id : {6, 9, 15}) {
      QVERIFY(VigilManager::getTask(id, task));
      QVERIFY(ProtectionTab::isUserTask(task));
    }
    QVERIFY(VigilManager::getTask(8, task));
    QVERIFY(!ProtectionTab::isUserTask(task));
  }

 private:
  // Sets the kind of rule only; the other fields keep their defaults.
  static Vigil::Settings::Schedule::ScheduleSettings Rule(StartRuleType::Type type) {
    Vigil::Settings::Schedule::ScheduleSettings rule;
    rule.RuleType = type;
    return rule;
  }
  // A state change of `task`'s run `runtime`, stored `age` seconds ago.
  void Log(int task, int runtime, TS::Type state, TSR::Type reason, long age) {
    // Turns an age into a date: 120 gives the moment two minutes before now. The clock is read at
    // each call, so changes logged together keep their order as long as their ages differ by more
    // than the time between the calls.
    LogAt(task, runtime, state, reason, static_cast<long long>(std::time(nullptr)) - age);
  }
  // The same, dated `date` (seconds since 1970).
  void LogAt(int task, int runtime, TS::Type state, TSR::Type reason, long long date) {
    const ES::Metadata header(static_cast<unsigned long long>(date), task, runtime,
                              ES::Metadata::TaskClass(256), L"task", ES::Metadata::SeverityType(1));
    // The state before the change is Stopped in every event, even in one that ends a run, so tests
    // can tell changes apart only by the new state, the reason and the date.
    product_->events->Append(ES::TaskStateChangedEvent(ES::TaskStateChangedEventBox(
        header, Loom::Events::Settings::TaskStateEventData(reason, TS::Stopped, state))));
  }

  // Set up once for the whole run, while the two below are made anew for each test. The tab is
  // declared last, so it is also destroyed first if cleanup() did not do it.
  qtgui_testing::ProgramFolder folder_;
  std::unique_ptr<admin_facade_testing::StandinProduct> product_;
  std::unique_ptr<ProtectionTab> tab_;
};

// Supplies main() with the application object the widgets need. The .moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ProtectionTabTest)
#include "protection_tab_test.moc"
