#include "admin_tools/qtgui/src/vigil_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/testing/silent_service.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/event_messages.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/testing/debug_lines.h"
#include "admin_tools/qtgui/src/testing/event_log_copies.h"
#include "event_manager_iface/event_payloads.h"
#include "event_storage/src/client/sync_client.h"
#include "libnet/testing/request_deadline.h"
#include "standins/scanner.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace BLS = BLIface::Settings;
namespace C = BLIface::Commands;
using TaskClass = BLIface::Task::TaskClass;

namespace {

// The product's own facade starts every test without clients: each test has
// a stand-in of its own.
std::shared_ptr<Vigil::AdminFacade> Facade() { return Vigil::AdminFacade::get(); }

// Fetches the wrapper through the service API itself, so a test that uses it has already made one
// successful getTask call before its own checks begin. Request counts taken later must allow for
// that.
VigilManager::TaskPWrapper TaskOf(admin_facade_testing::StandinProduct& product,
                                  TaskClass::Type task_class) {
  VigilManager::TaskPWrapper task;
  if (!VigilManager::getTask(static_cast<VigilManager::TaskId>(product.TaskOf(task_class)), task))
    qFatal("no task of class %d", static_cast<int>(task_class));
  return task;
}

namespace ES = Vigil::EventStorage;

// Only the date and the severity vary between the stored events; the filters and the ordering
// tested below work on these two. The fixed task name is the text expected in the history rows and
// in the export lines.
ES::Metadata Header(unsigned long long date, ES::Severity::Type severity) {
  return ES::Metadata(date, 9, 1009, ES::Metadata::TaskClass(256), L"Full scan", severity);
}

// Stores, as the product's tasks do: a task stopped by the user (Info), a
// threat (Critical), nothing to update (Warning), one second apart.
void StoreThreeEvents(admin_facade_testing::StandinProduct& product) {
  // The state data takes the reason first, then the previous and the new state. Started followed
  // by Stopped must therefore read "previous task state: started", "current task state: stopped"
  // in historyPages. The order of the three appends matters as well: the tests expect the last
  // event's id to be two above the first one's.
  product.events->Append(ES::TaskStateChangedEvent(ES::TaskStateChangedEventBox(
      Header(1700000000, ES::Severity::Info),
      Loom::Events::Settings::TaskStateEventData(Loom::Settings::TaskStateReason::User,
                                                 Loom::Settings::TaskState::Started,
                                                 Loom::Settings::TaskState::Stopped))));
  const Vigil::Events::ObjectProcessingData object(L"/home/u/eicar.com",
                                                   Vigil::Events::ObjectProcessedSource::LocalFile);
  // This is the only Critical event, so the filter on severity 3 in historyPages selects exactly
  // this one.
  product.events->Append(ES::ThreatDetectedEvent(ES::ThreatDetectedEventBox(
      Header(1700000001, ES::Severity::Critical),
      Vigil::Events::ThreatDetectedEventData(object, L"eicar.com", L"EICAR-Test-File",
                                             Loom::Settings::VerdictType::Malware,
                                             Loom::Settings::DangerLevel::High,
                                             Vigil::Events::DetectCertainty::Sure))));
  // It carries the latest date, so it becomes row 0 when the newest events come first.
  product.events->Append(ES::NothingToUpdateEvent(ES::NothingToUpdateEventBox(
      Header(1700000002, ES::Severity::Warning), Loom::Events::Settings::NothingToUpdateEventData())));
}

// An unreadable file gives a marker line instead of an empty list, so it cannot be mistaken for an
// empty file and the failed comparison shows the cause.
QStringList ReadLines(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return {"<unreadable>"};
  QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
  // A final newline leaves an empty last piece: "a\nb\n" splits into "a", "b" and "", and two
  // lines remain. An empty file splits into one empty piece and gives no lines. split returns at
  // least one piece here, so last() has something to refer to.
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

// QtTest runs the private slots in the order of their declaration. A slot whose name ends in _data
// supplies the rows for the slot of the same name without that ending.
class VigilManagerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(store_.isValid());
    // Sends user settings to a temporary folder. QSettings objects that exist already keep their
    // old location, so this has to come before the first use of Settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store_.path());
    // The language is fixed for the whole run because many tests compare message texts word for
    // word in English.
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
  }

  void init() {
    Facade()->resetClients();
    product_ = std::make_unique<admin_facade_testing::StandinProduct>();
  }
  void cleanup() { product_.reset(); }

  void taskListAndTaskControl() {
    std::vector<VigilManager::TaskPWrapper> tasks;
    QVERIFY(VigilManager::getTaskList(tasks));
    QCOMPARE(tasks.size(), std::size_t{12});
    auto update = TaskOf(*product_, TaskClass::Update);
    QCOMPARE(update.getTaskClass().GetValue(), TaskClass::Update);
    QVERIFY(VigilManager::startTask(update));
    QVERIFY(VigilManager::suspendTask(update));
    QVERIFY(VigilManager::resumeTask(update));
    QVERIFY(VigilManager::stopTask(update));
    QCOMPARE(product_->Count(C::kInterface, C::Start_Task), std::size_t{1});
    QCOMPARE(product_->Count(C::kInterface, C::Stop_Task), std::size_t{1});
  }

  void aFailingTaskListIsEmpty() {
    // The vector starts with three entries, so finding it empty afterwards proves that the failed
    // call cleared it.
    std::vector<VigilManager::TaskPWrapper> tasks(3);
    ::unlink((product_->folder / "1415").c_str());
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::getTaskList(tasks));
    QVERIFY(tasks.empty());
    // The whole line is compared: the signature, the separator and the error, which names the file
    // removed above.
    QCOMPARE(debug.lines(),
             QStringList{"bool VigilManager::getTaskList(std::vector<VigilManager::TaskPWrapper>&): "
                         "Could't access to the file " +
                         QString::fromStdString(product_->folder / "1415") +
                         ", reason: No such file or directory"});
  }

  void runCountersOfRunZeroAreNotAsked() {
    VigilManager::ScanStat stats;
    // A value the service would not give by itself. It must survive the refused call and be
    // replaced by 41 in the successful one.
    stats.ScannedObjects = 5;
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::getOdsTaskStat(0, stats));
    QCOMPARE(stats.ScannedObjects, 5ULL);
    QVERIFY(debug.lines().isEmpty());
    // Not even a discovery request went out: the identifier 0 is turned away before the facade is
    // used.
    QCOMPARE(product_->Received(), std::size_t{0});

    auto replies = product_->statistics->Get();
    replies.ods_task.ScannedObjects = 41;
    replies.ods_task.CorruptedObjects = 2;
    product_->statistics->Set(replies);
    QVERIFY(VigilManager::getOdsTaskStat(1005, stats));
    QCOMPARE(stats.ScannedObjects, 41ULL);
    QCOMPARE(stats.CorruptedObjects, 2ULL);
  }

  void statisticsAndQuarantine() {
    VigilManager::AVProductInfo info;
    QVERIFY(VigilManager::getProductInfo(info));
    QCOMPARE(QString::fromStdWString(info.AVProductName), QString("Halvgard"));
    VigilManager::UpdateStat update;
    QVERIFY(VigilManager::getUpdateStat(update));
    // The interval the service received is checked rather than the result: it begins at 0, the
    // start of time, and ends at a positive present time that the test cannot know exactly.
    QCOMPARE(product_->statistics->Requests().back().begin, 0LL);
    QVERIFY(product_->statistics->Requests().back().end > 0);
    auto replies = product_->statistics->Get();
    replies.product.ThreatsFound = 3;
    product_->statistics->Set(replies);
    VigilManager::ScanStat product;
    QVERIFY(VigilManager::getProductStat(product));
    QCOMPARE(product.ThreatsFound, 3ULL);
    std::vector<std::shared_ptr<Vigil::Statistics::AVVirusesStatistics>> top;
    QVERIFY(VigilManager::getTopViruses(top, 10, VigilManager::DateInterval(0, 0)));

    // One stored object is enough to tell the two sources apart: objectCount comes from the
    // quarantine's statistics, while sizeLimit must equal the limit of default-constructed
    // quarantine settings.
    Vigil::Quarantine::QuarantineObject record;
    record.Filename = L"/x";
    product_->quarantine->Put(record);
    VigilManager::QuarantineSize size;
    QVERIFY(VigilManager::getQuarantineSize(size));
    QCOMPARE(size.objectCount, 1u);
    QCOMPARE(size.sizeLimit, Vigil::Settings::QuarantineSettings().QuarantineSizeLimit);
    QCOMPARE(VigilManager::getEventsHistorySize(QString()), quint64{0});
  }

  // The statistics task's word that its statistics are incomplete is an
  // answer, not a failure: each statistics read says so and gives false,
  // writes nothing, logs no line and keeps the clients, and the services
  // answer. Any other failure clears the word.
  void anIncompleteAnswerIsAnAnswer_data() {
    // The first column selects the read to make, the second names the command whose answer the
    // test scripts. The commands are cast to int because a row's value must have exactly the type
    // its column was declared with.
    QTest::addColumn<QString>("read");
    QTest::addColumn<int>("command");
    namespace SC = Vigil::Statistics;
    QTest::newRow("the product's counters") << "product" << int(SC::StatisticsCommand::GetProductStatistics);
    QTest::newRow("the updates") << "update" << int(SC::StatisticsCommand::GetUpdateStatistics);
    QTest::newRow("the top list") << "top" << int(SC::StatisticsCommand::GetTopViruses);
    QTest::newRow("a run's counters")
        << "run" << int(SC::StatisticsCommand::GetODSTasksStatisticsByRuntimeTaskId);
  }
  void anIncompleteAnswerIsAnAnswer() {
    QFETCH(QString, read);
    QFETCH(int, command);
    product_->LoseACount();
    // The stand-in answers a run's counters whole either way; a product that
    // says they are incomplete too is scripted.
    if (read == "run")
      product_->server.Script().Add(
          command,
          {Standins::Failure::Status, {},
           static_cast<Loom::protocol::Error::type_t>(Vigil::Statistics::kStatisticsIncomplete)});
    // The out-parameters get recognisable contents first: 5 in a counter of each structure and one
    // null entry in the list. Finding them unchanged later shows that an incomplete answer writes
    // nothing.
    VigilManager::ScanStat counters;
    counters.ScannedObjects = 5;
    VigilManager::UpdateStat update;
    update.UpdateAttempts = 5;
    std::vector<std::shared_ptr<Vigil::Statistics::AVVirusesStatistics>> top(1);
    // Maps the row's name to its call, so that both halves of the test make the same request. The
    // run's counters are the last case and need no comparison.
    const auto ask = [&](bool* incomplete) {
      if (read == "product") return VigilManager::getProductStat(counters, incomplete);
      if (read == "update") return VigilManager::getUpdateStat(update, incomplete);
      if (read == "top") return VigilManager::getTopViruses(top, 10, VigilManager::DateInterval(0, 0), incomplete);
      return VigilManager::getOdsTaskStat(1005, counters, incomplete);
    };
    // Fetched before the first read, so that the same client coming back afterwards means that it
    // was kept.
    const auto client = Facade()->getStatClient();
    bool incomplete = false;
    {
      // The inner scope ends this capture before the second half starts its own, so the single
      // line expected there is not mixed with output from here.
      qtgui_testing::DebugLines debug;
      QVERIFY(!ask(&incomplete));
      QVERIFY(incomplete);
      QCOMPARE(debug.lines(), QStringList());
    }
    QCOMPARE(Facade()->getStatClient(), client);
    QVERIFY(VigilManager::servicesAnswering());
    QCOMPARE(counters.ScannedObjects, 5ULL);
    QCOMPARE(update.UpdateAttempts, 5ULL);
    QCOMPARE(top.size(), std::size_t{1});

    // An ordinary processing error is scripted for the same command. The flag is still true from
    // the first half, so finding it false below proves that the call cleared it.
    product_->server.Script().Add(command, {Standins::Failure::Status, {}, Loom::protocol::Error::ProcessingError});
    qtgui_testing::DebugLines debug;
    QVERIFY(!ask(&incomplete));
    QVERIFY(!incomplete);
    QCOMPARE(debug.lines().size(), 1);
    QVERIFY(Facade()->getStatClient() != client);
  }

  void settingsAndSchedules() {
    auto ods = TaskOf(*product_, TaskClass::ODS);
    VigilManager::ODSSettings settings;
    QVERIFY(VigilManager::getOdsTaskSettings(ods, settings));
    // The area is added at the end, which is why the settings read back are checked through
    // back(). The factory area needs no service; only its path is changed.
    settings.ScanScope.push_back(VigilManager::defaultScanArea("/srv"));
    QVERIFY(VigilManager::setOdsTaskSettings(ods, settings));
    VigilManager::ODSSettings back;
    QVERIFY(VigilManager::getOdsTaskSettings(ods, back));
    // Comparing the sizes catches an area lost or doubled on the way through the service, which a
    // look at the last area alone would miss.
    QCOMPARE(back.ScanScope.size(), settings.ScanScope.size());
    QCOMPARE(QString::fromStdWString(back.ScanScope.back()->AreaPath.Path), QString("/srv"));

    VigilManager::ScheduleSettings schedule;
    QVERIFY(VigilManager::getTaskSchedule(ods, schedule));
    VigilManager::ScheduleQueryResult predicted;
    QVERIFY(VigilManager::scheduleQuery(predicted, product_->TaskOf(TaskClass::ODS)));
    const auto query = product_->bl->Schedules().Queries().back();
    QCOMPARE(query.BeginDate, -1LL);
    QCOMPARE(query.EndDate, -1LL);
    QCOMPARE(int(query.QueryType), 1);
  }

  // The settings of another class are no on-demand settings: false, the
  // variant's error in the line, and the clients dropped.
  void onDemandSettingsOfAnUpdateTask() {
    auto update = TaskOf(*product_, TaskClass::Update);
    // The quarantine client has no part in reading task settings. That it is replaced too shows
    // that a failure drops the cached clients together, not just the one that failed.
    const auto client = Facade()->getQuaClient();
    VigilManager::ODSSettings settings;
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::getOdsTaskSettings(update, settings));
    QCOMPARE(debug.lines().size(), 1);
    QVERIFY2(debug.lines()[0].startsWith(
                 "bool VigilManager::getOdsTaskSettings(VigilManager::TaskPWrapper&, "
                 "VigilManager::ODSSettings&): "),
             qPrintable(debug.lines()[0]));
    QVERIFY(Facade()->getQuaClient() != client);
  }

  void anUnreachableEventLogCountsNothingThenBindsAgain() {
    Standins::Failure failure;
    failure.kind = Standins::Failure::Status;
    // A scripted failure is used up by the request it hits, so only the first count below fails.
    product_->server.Script().Add(Vigil::EventStorage::EventStorageCommand::Count, failure);
    QCOMPARE(VigilManager::getEventsHistorySize("EventId > 0"), quint64{0});
    // Both counts give 0, the first as the failure value and the second because the log is empty.
    // The number of task list requests tells them apart: the second call has to find the services
    // again and so lists the tasks once more.
    const std::size_t lists = product_->Count(C::kInterface, C::Get_Task_List);
    QCOMPARE(VigilManager::getEventsHistorySize("EventId > 0"), quint64{0});
    QCOMPARE(product_->Count(C::kInterface, C::Get_Task_List), lists + 1);  // bound again
  }

  // A service that takes connections and never answers: the first call
  // waits its bound and fails with the line; every later short call fails at
  // once, without a request, a discovery or a line, until a probe gets an
  // answer. A long operation the user asked for still asks.
  void aHungServiceIsAskedOnceThenOnlyProbed() {
    // Held by pointer so that the listener can be removed in the middle of the test. Its path is
    // copied because the expected line still needs it then.
    auto listener = std::make_unique<admin_facade_testing::SilentService>(product_->folder / "silent.sock");
    const std::string silent = listener->path();
    product_->supervisor.SetBLAddress(silent);
    // Every bound at most this while nobody answers: the short one included.
    std::optional<Net::testing::ScopedRequestDeadline> deadline;
    // The deadline also caps the short bound, so the call gives up after 100 ms and the expected
    // line names that figure instead of one second.
    deadline.emplace(std::chrono::milliseconds(100));
    qtgui_testing::DebugLines debug;
    VigilManager::AVProductInfo info;
    QVERIFY(!VigilManager::getProductInfo(info));
    listener.reset();
    // The listener is already gone here, yet the state remains: it records the last outcome and is
    // not worked out afresh when asked.
    QVERIFY(!VigilManager::servicesAnswering());
    QCOMPARE(debug.lines(),
             QStringList{"bool VigilManager::getProductInfo(VigilManager::AVProductInfo&): The service at " +
                         QString::fromStdString(silent) + " did not answer within 100 ms"});

    // The working address is restored before the next calls, so if they still fail, the remembered
    // state is the reason and not an unreachable service.
    product_->supervisor.SetBLAddress(product_->folder / "bl");
    // Both counters are taken after the address is restored and compared after three calls. Equal
    // values mean that neither a request nor a search for the service took place.
    const std::size_t received = product_->Received();
    const int discoveries = product_->supervisor.BLAddressRequests();
    std::vector<VigilManager::TaskPWrapper> tasks;
    VigilManager::UpdateStat update;
    QVERIFY(!VigilManager::getTaskList(tasks));
    QVERIFY(!VigilManager::getUpdateStat(update));
    QVERIFY(!VigilManager::getProductInfo(info));
    QCOMPARE(product_->Received(), received);
    QCOMPARE(product_->supervisor.BLAddressRequests(), discoveries);
    QCOMPARE(debug.lines().size(), 1);

    // The service's answers come under the usual deadline: a loaded machine
    // may take longer than 100 ms to give them.
    deadline.reset();
    const QString file = QString::fromStdString(product_->folder / "log.txt");
    // The export is a long operation and is made in spite of the state. Its answer clears the
    // state, which lets the short getTaskList call below through again.
    QVERIFY(VigilManager::exportEventsHistory(file, QString()));
    QVERIFY(VigilManager::servicesAnswering());
    QVERIFY(VigilManager::getTaskList(tasks));
    QCOMPARE(tasks.size(), std::size_t{12});
  }

  // The probe asks also while nobody answers, and its answer ends the state.
  void aProbeEndsTheNotAnsweringState() {
    auto listener = std::make_unique<admin_facade_testing::SilentService>(product_->folder / "silent.sock");
    const std::string silent = listener->path();
    product_->supervisor.SetBLAddress(silent);
    std::optional<Net::testing::ScopedRequestDeadline> deadline;
    deadline.emplace(std::chrono::milliseconds(100));
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::probeServices());
    // A short call would now fail silently because of the first probe. The second line in the
    // debug output proves that the probe really asked again.
    QVERIFY(!VigilManager::probeServices());  // asked again: a second line
    QCOMPARE(debug.lines().size(), 2);
    deadline.reset();  // the answer below comes under the usual deadline
    listener.reset();
    product_->supervisor.SetBLAddress(product_->folder / "bl");
    // Restoring the address changes nothing by itself; it takes an answered call, here the probe,
    // to end the state.
    QVERIFY(!VigilManager::servicesAnswering());
    QVERIFY(VigilManager::probeServices());
    QVERIFY(VigilManager::servicesAnswering());
  }

  // While a long operation runs the GUI thread's calls would wait for its
  // privileged section: they fail at once; another thread's still go.
  void windowCallsSpareTheServicesWhileALongOperationRuns() {
    std::vector<VigilManager::TaskPWrapper> tasks;
    QVERIFY(!VigilManager::longOperationRunning());
    {
      // Opened on the test's own thread, which counts as the GUI thread here. No real scan or
      // export is needed, since the scope alone makes longOperationRunning true.
      const VigilManager::LongOperation running;
      QVERIFY(VigilManager::longOperationRunning());
      const std::size_t received = product_->Received();
      QVERIFY(!VigilManager::getTaskList(tasks));
      QCOMPARE(product_->Received(), received);
      bool listed = false;
      // The thread writes both listed and tasks, so it must be joined before either is looked at
      // again.
      std::thread other([&] { listed = VigilManager::getTaskList(tasks); });
      other.join();
      QVERIFY(listed);
    }
    QVERIFY(!VigilManager::longOperationRunning());
    QVERIFY(VigilManager::getTaskList(tasks));
  }

  // A privileged section asked for on the thread that holds the lock (a file
  // dialog is open): a failed call, nothing waits, the clients stay.
  void aSecondTakeOnTheSameThreadIsAFailedCall() {
    const auto client = Facade()->getQuaClient();
    VigilManager::QuarantineSize size;
    qtgui_testing::DebugLines debug;
    // The temporary stream closes at the end of this statement, so the data is in the file before
    // a scan can read it.
    std::ofstream(product_->folder / "file") << "data";
    VigilManager::ScanStat stats;
    QString error;
    {
      // Stands for an open file dialog: it holds the privileges' lock on this very thread while
      // both calls try to take it. Its scope ends before the final getQuarantineSize, which must
      // succeed again.
      GetPrivilegesGuard::Locker dialog;
      QVERIFY(!VigilManager::getQuarantineSize(size));
      // scanFiles reports the same refusal through its error parameter, in addition to its debug
      // line. Together with the call above that makes the two lines counted below.
      QVERIFY(!VigilManager::scanFiles({product_->folder / "file"}, stats, error));
    }
    QCOMPARE(error, QString("The privileges' lock is already held by this thread"));
    QCOMPARE(debug.lines().size(), 2);
    QCOMPARE(debug.lines()[0],
             QString("bool VigilManager::getQuarantineSize(VigilManager::QuarantineSize&): "
                     "The privileges' lock is already held by this thread"));
    QCOMPARE(Facade()->getQuaClient(), client);
    QVERIFY(VigilManager::getQuarantineSize(size));
  }

  void aRefusedScanKeepsTheClients() {
    std::ofstream(product_->folder / "file") << "data";
    const auto client = Facade()->getQuaClient();
    Standins::Failure refusal;
    // This refusal travels inside the scan's reply: the product did answer, so the connection is
    // good and there is no reason to drop the clients.
    refusal.refusal = BLS::CommandError(static_cast<BLIface::Protocol::ErrorType::Type>(7), 0,
                                        L"scanner busy");
    product_->server.Script().Add(C::ScanFile, refusal);
    VigilManager::ScanStat stats;
    QString error;
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::scanFiles({product_->folder / "file"}, stats, error));
    QCOMPARE(error, QString("scanner busy"));
    QCOMPARE(debug.lines().size(), 1);
    QVERIFY(debug.lines()[0].endsWith(": scanner busy"));
    QCOMPARE(Facade()->getQuaClient(), client);

    // The refusal was used up by the first scan. The same file now goes through on the kept
    // clients, and the recorded request shows the action that was sent.
    QVERIFY(VigilManager::scanFiles({product_->folder / "file"}, stats, error));
    QCOMPARE(stats.ScannedObjects, 1ULL);
    const auto sent = product_->bl->Scans().ScanRequests().back();
    QCOMPARE(int(sent.Action), int(Vigil::Settings::ODS::Action::Recommended));
  }

  // A scan honestly longer than the bound completes while the product
  // answers on another connection; a product that answers nothing there
  // still ends it after the bound.
  void aScanLongerThanTheBoundCompletes() {
    std::ofstream(product_->folder / "file") << "data";
    std::ofstream(product_->folder / "other") << "data";
    // The pace set below is three times this deadline. Under a plain 50 ms wait the scan would be
    // cut off, so its success depends on the wait being extended while the product answers
    // elsewhere.
    Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(50));
    product_->bl->Scans().SetPace(std::chrono::milliseconds(150));
    VigilManager::ScanStat stats;
    QString error;
    QVERIFY2(VigilManager::scanFiles({product_->folder / "file", product_->folder / "other"},
                                     stats, error),
             qPrintable(error));
    QCOMPARE(stats.ScannedObjects, 2ULL);
    product_->bl->Scans().SetPace(std::chrono::microseconds(0));
  }

  // Folders are scanned as files are, by their canonical paths (a link and
  // ".." resolved), as the product walks them: a folder holding the test
  // threat finds it.
  void foldersAreScanned() {
    const std::string folder = product_->folder.path();
    ::mkdir((folder + "/area").c_str(), 0755);
    std::ofstream(folder + "/area/plain.txt") << "data";
    std::ofstream(folder + "/area/threat.com") << Standins::kTestThreatMarker;
    QVERIFY(::symlink((folder + "/area").c_str(), (folder + "/link").c_str()) == 0);
    VigilManager::ScanStat stats;
    QString error;
    // The link leads to area, ".." goes back to its parent and the last part enters area again, so
    // the request must name the plain folder.
    QVERIFY2(VigilManager::scanFiles({folder + "/link/../area"}, stats, error), qPrintable(error));
    QCOMPARE(stats.ScannedObjects, 2ULL);
    QCOMPARE(stats.ThreatsFound, 1ULL);
    const auto sent = product_->bl->Scans().ScanRequests();
    // The client sends the folder as one name and leaves walking it to the product; the two files
    // inside are not listed in the request.
    QCOMPARE(sent.size(), std::size_t{1});
    QCOMPARE(sent[0].Files, std::vector<std::string>{folder + "/area"});
  }

  // A set-user-ID client run by an ordinary user sends only the names that
  // user may read (a folder: read and enter); the others are named in the
  // debug output and never reach the product, which would act on them with
  // its own rights.
  void onlyWhatTheUserMayReadIsScanned() {
    // Only root can take on another user's ids and later raise them again, so the case is skipped
    // for ordinary users.
    if (::geteuid() != 0) QSKIP("needs root to run the client as another user");
    const std::string folder = product_->folder.path();
    ::chmod(folder.c_str(), 0755);
    std::ofstream(folder + "/open") << "data";
    std::ofstream(folder + "/private") << "data";
    ::chmod((folder + "/open").c_str(), 0644);
    ::chmod((folder + "/private").c_str(), 0600);
    ::mkdir((folder + "/dir").c_str(), 0755);
    std::ofstream(folder + "/dir/inside") << "data";
    ::mkdir((folder + "/closed").c_str(), 0700);
    ::mkdir((folder + "/listed").c_str(), 0744);  // readable, not to be entered
    // The entries belong to root, so the permission bits for others decide. open (0644) and dir
    // (0755) pass, private (0600) and closed (0700) give no access, listed (0744) can be read but
    // not entered, and missing does not exist.
    const std::vector<std::string> names{folder + "/open",   folder + "/private", folder + "/dir",
                                         folder + "/closed", folder + "/listed",  folder + "/missing"};
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The group ids go first, because the process may no longer change them freely once its
      // effective user is not root. The saved ids stay 0, as in a set-user-ID program, so the
      // rights can be raised for the calls. Exit status 90 sets a failed preparation apart from a
      // failed check.
      if (::setresgid(65534, 65534, 0) != 0 || ::setresuid(65534, 65534, 0) != 0) ::_exit(90);
      VigilManager::ScanStat stats;
      QString error;
      const bool scanned = VigilManager::scanFiles(names, stats, error);
      ::_exit(scanned && stats.ScannedObjects == 2 && ::geteuid() == 65534 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is shown as -1, which also fails the
    // comparison.
    QCOMPARE(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    const auto sent = product_->bl->Scans().ScanRequests();
    QCOMPARE(sent.size(), std::size_t{1});
    // The accepted names keep the order in which they were given.
    QCOMPARE(sent[0].Files, (std::vector<std::string>{folder + "/open", folder + "/dir"}));
  }

  void refusedNamesAreNamed() {
    VigilManager::ScanStat stats;
    QString error;
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::scanFiles({product_->folder / "missing"}, stats, error));
    QCOMPARE(error, QString("No files found to scan"));
    QCOMPARE(debug.lines(), QStringList{"Invalid file path '" +
                                        QString::fromStdString(product_->folder / "missing") +
                                        "' - exluded from scan list"});
    // With no name left the call ends before it reaches the product, not even to look for its
    // tasks.
    QCOMPARE(product_->Received(), std::size_t{0});
  }

  // Stored events come back as history rows with their messages, in the
  // order asked for; an offset past the end is an empty page.
  void historyPages() {
    StoreThreeEvents(*product_);
    // Five old rows are put in so that the size of 3 below shows that they were removed and not
    // added to.
    std::vector<VigilManager::EventHistoryEntry> entries(5, entries_.front());
    QVERIFY(VigilManager::getEventsHistory(0, 10, entries, VigilManager::newestFirst("")));
    QCOMPARE(entries.size(), std::size_t{3});
    QCOMPARE(entries[0].text, QStringList{"Nothing to update"});
    QCOMPARE(entries[1].text.first(), QString("Threat detected"));
    QCOMPARE(entries[2].text, QStringList({"Task state changed", "previous task state: started",
                                           "current task state: stopped", "change reason: user"}));
    QCOMPARE(entries[2].date, 1700000000);
    QCOMPARE(entries[2].taskName, QString("Full scan"));
    QCOMPARE(entries[2].severity.GetValue(), ES::Severity::Info);
    QCOMPARE(entries[2].record->GetObjectId(), 6146);
    // The rows are newest first, so row 0 is the last event stored. Its id is two above the first
    // one's because the three were stored one after another.
    QCOMPARE(entries[0].id - entries[2].id, 2);

    // The offset counts matches, not stored events. One event has severity 3, so offset 1 is
    // already past the end and gives an empty page with a true answer, while offset 0 gives the
    // event.
    QVERIFY(VigilManager::getEventsHistory(1, 1, entries, "( (Severity == i'3') ) {Date,a}"));
    QCOMPARE(entries.size(), std::size_t{0});
    QVERIFY(VigilManager::getEventsHistory(0, 1, entries, "( (Severity == i'3') ) {Date,a}"));
    QCOMPARE(entries.size(), std::size_t{1});
    QCOMPARE(entries[0].text.first(), QString("Threat detected"));
    QVERIFY(VigilManager::getEventsHistory(7, 10, entries, ""));
    QVERIFY(entries.empty());
    // The empty page came from the store and not from a shortcut in the client: the offset and
    // limit reached it unchanged.
    const auto asked = product_->events->Extractions().back();
    QCOMPARE(asked.offset, 7u);
    QCOMPARE(asked.limit, 10u);
  }

  // A refused extraction: false, the pattern's line, the clients dropped.
  void aRefusedPageIsAFailedCall() {
    StoreThreeEvents(*product_);
    const auto client = Facade()->getQuaClient();
    // The same failure is scripted twice, once for the page and once for the export, since each
    // scripted entry serves a single request.
    Standins::Failure failure;
    failure.kind = Standins::Failure::Status;
    product_->server.Script().Add(ES::EventStorageCommand::Extract, failure);
    std::vector<VigilManager::EventHistoryEntry> entries;
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::getEventsHistory(0, 10, entries, ""));
    QCOMPARE(debug.lines().size(), 1);
    QVERIFY2(debug.lines()[0].startsWith(
                 "bool VigilManager::getEventsHistory(uint32_t, uint32_t, "
                 "std::vector<VigilManager::EventHistoryEntry, "
                 "std::allocator<VigilManager::EventHistoryEntry> >&, const QString&): "),
             qPrintable(debug.lines()[0]));
    QVERIFY(Facade()->getQuaClient() != client);

    // The export reads first: its failed read leaves the file as it was.
    const QString name = QString::fromStdString(product_->folder / "saved.txt");
    // The earlier content must survive: if the file were opened before the events were read, the
    // failed read would leave it emptied.
    std::ofstream(name.toStdString()) << "earlier\n";
    product_->server.Script().Add(ES::EventStorageCommand::Extract, failure);
    QVERIFY(!VigilManager::exportEventsHistory(name, ""));
    QCOMPARE(ReadLines(name), QStringList{"earlier"});
  }

  void exportWritesOneLinePerEvent() {
    StoreThreeEvents(*product_);
    const QString name = QString::fromStdString(product_->folder / "saved.txt");
    QVERIFY(VigilManager::exportEventsHistory(name, VigilManager::newestFirst("")));
    const QStringList lines = ReadLines(name);
    QCOMPARE(lines.size(), 3);
    // The expected date comes from the same function as the rows' dates, so the test fixes the
    // order of the columns and not the date's format.
    const QString date = VigilManager::shortDateText(1700000000);
    // Tabs separate the date, severity, task name and the first text; the remaining texts share
    // one last column, joined by commas. An event with only one text, as in lines[0], ends without
    // a further tab.
    QCOMPARE(lines[2], date + "\tInfo\tFull scan\tTask state changed\tprevious task state: "
                              "started, current task state: stopped, change reason: user");
    QCOMPARE(lines[0], VigilManager::shortDateText(1700000002) +
                           "\tWarning\tFull scan\tNothing to update");

    // No match: the file is emptied, and that is a success.
    QVERIFY(VigilManager::exportEventsHistory(name, "( (Severity == i'1') and (Date >= i'1800000000') )"));
    QCOMPARE(QFile(name).size(), qint64{0});
  }

  // An export that the product takes long over (it answers the read only
  // once the client has asked on another connection whether it still
  // answers) is written whole.
  void aLongExportIsWritten() {
    StoreThreeEvents(*product_);
    Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(250));
    // The answer is held back until the client has asked on its second connection. The export can
    // therefore only succeed if passing the 250 ms deadline leads to that question and not to a
    // failure.
    product_->AnswerAfterAProbe(Loom::protocol::kProductProtocolId, ES::EventStorageCommand::Extract);
    const QString name = QString::fromStdString(product_->folder / "saved.txt");
    QVERIFY(VigilManager::exportEventsHistory(name, ""));
    QCOMPARE(ReadLines(name).size(), 3);
    QVERIFY(VigilManager::servicesAnswering());
  }

  // One page at most: of 25,000 matches the first 10,000 are written.
  void exportStopsAtTenThousandEvents() {
    StoreThreeEvents(*product_);
    // The first event is copied 24997 times, which with the three already stored makes 25000. The
    // count is checked first so that the limit below is really put to the test.
    qtgui_testing::CopyStoredEvent(product_->folder / "events.db", 1, 24997);
    QCOMPARE(VigilManager::getEventsHistorySize(""), quint64{25000});
    const QString name = QString::fromStdString(product_->folder / "saved.txt");
    QVERIFY(VigilManager::exportEventsHistory(name, ""));
    QCOMPARE(ReadLines(name).size(), 10000);
    // The limit is part of the request itself, so the store delivers no more than one page and
    // nothing has to be cut off afterwards.
    const auto asked = product_->events->Extractions().back();
    QCOMPARE(asked.offset, 0u);
    QCOMPARE(asked.limit, 10000u);
  }

  void anExportFileThatCannotBeOpened() {
    StoreThreeEvents(*product_);
    // The parent folder does not exist, so the events are read successfully and only opening the
    // file fails.
    const QString name = QString::fromStdString(product_->folder / "no-such-folder") + "/saved.txt";
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::exportEventsHistory(name, ""));
    QCOMPARE(debug.lines(),
             QStringList{"bool VigilManager::exportEventsHistory(const QString&, const QString&) :  "
                         "Failed to open file  \"" + name + "\"  for writing"});
  }

  // The history is saved by the output-file rule: a link under the name is
  // refused and stays, with what it names; a FIFO with a reader gets the
  // history in place.
  void anExportFollowsTheOutputFileRule() {
    StoreThreeEvents(*product_);
    const std::string folder = product_->folder.path();
    const std::string kept = folder + "/kept.txt";
    std::ofstream(kept) << "kept\n";
    const QString link = QString::fromStdString(folder + "/link.txt");
    QCOMPARE(::symlink(kept.c_str(), (folder + "/link.txt").c_str()), 0);
    {
      qtgui_testing::DebugLines debug;
      QVERIFY(!VigilManager::exportEventsHistory(link, ""));
      QCOMPARE(debug.lines(),
               QStringList{"bool VigilManager::exportEventsHistory(const QString&, const QString&) :  "
                           "Failed to open file  \"" + link + "\"  for writing: " +
                           link + " is a symbolic link: name the file itself"});
    }
    QCOMPARE(ReadLines(QString::fromStdString(kept)), QStringList{"kept"});
    struct stat info;
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    QCOMPARE(::lstat((folder + "/link.txt").c_str(), &info), 0);
    QVERIFY(S_ISLNK(info.st_mode));

    const std::string fifo = folder + "/history.fifo";
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader must exist before the export, because opening a FIFO for writing waits for one.
    // O_NONBLOCK lets this open return although there is no writer yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    QVERIFY(VigilManager::exportEventsHistory(QString::fromStdString(fifo), ""));
    // The buffer starts as zeros and one byte less than its size is read, so the text is always
    // terminated. The export has finished by then, and its three short lines fit into a single
    // read.
    char got[4096] = {};
    QVERIFY(::read(reader, got, sizeof got - 1) > 0);
    QVERIFY2(QString::fromUtf8(got).count('\n') == 3, got);
    ::close(reader);
    // The name must still be a FIFO: replacing it as a regular file is replaced would leave the
    // reader attached to a node that no longer has a name.
    QCOMPARE(::lstat(fifo.c_str(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
  }

  // A set-user-ID client run by an ordinary user: the saved file is the
  // user's, though the events were read with raised rights.
  void theExportFileBelongsToTheUser() {
    if (::geteuid() != 0) QSKIP("needs root to run the client as another user");
    StoreThreeEvents(*product_);
    const std::string folder = product_->folder.path();
    ::chmod(folder.c_str(), 0777);
    const std::string name = folder + "/saved.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
      // As in onlyWhatTheUserMayReadIsScanned, the saved ids stay 0. The child can thus raise its
      // rights to read the events and must drop them again to write the file.
      if (::setresgid(65534, 65534, 0) != 0 || ::setresuid(65534, 65534, 0) != 0) ::_exit(90);
      // The effective id is checked after the call as well, since the raised rights must not
      // outlast it.
      const bool saved = VigilManager::exportEventsHistory(QString::fromStdString(name), "");
      ::_exit(saved && ::geteuid() == 65534 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    QCOMPARE(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    struct stat info;
    QCOMPARE(::stat(name.c_str(), &info), 0);
    // Both owner and group are compared, as a file created with raised ids would show root in at
    // least one of them.
    QCOMPARE(info.st_uid, uid_t{65534});
    QCOMPARE(info.st_gid, gid_t{65534});
  }

 private:
  // Holds the redirected settings for the life of the test object and is removed with it.
  QTemporaryDir store_;
  // One ready-made row, copied by historyPages to fill a page with old content.
  const std::vector<VigilManager::EventHistoryEntry> entries_{
      VigilManager::EventHistoryEntry(1, Header(1, ES::Severity::Info), {}, nullptr)};
  std::unique_ptr<admin_facade_testing::StandinProduct> product_;
};

// Runs with a QCoreApplication, so no display is needed. The class is declared in a source file,
// so the moc output has to be included after it for its slots to be known.
QTEST_GUILESS_MAIN(VigilManagerTest)
#include "vigil_manager_test.moc"
