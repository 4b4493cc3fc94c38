#include "admin_tools/qtgui/src/vigil_manager.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QTest>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/testing/debug_lines.h"

namespace BLS = BLIface::Settings;
namespace C = BLIface::Commands;
using TaskClass = BLIface::Task::TaskClass;

namespace {

// The product's own facade starts every test without clients: each test has
// a stand-in of its own.
std::shared_ptr<Vigil::AdminFacade> Facade() { return Vigil::AdminFacade::get(); }

VigilManager::TaskPWrapper TaskOf(admin_facade_testing::StandinProduct& product,
                                  TaskClass::Type task_class) {
  VigilManager::TaskPWrapper task;
  if (!VigilManager::getTask(static_cast<VigilManager::TaskId>(product.TaskOf(task_class)), task))
    qFatal("no task of class %d", static_cast<int>(task_class));
  return task;
}

}  // namespace

class VigilManagerTest : public QObject {
  Q_OBJECT

 private slots:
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
    std::vector<VigilManager::TaskPWrapper> tasks(3);
    ::unlink((product_->folder / "1415").c_str());
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::getTaskList(tasks));
    QVERIFY(tasks.empty());
    QCOMPARE(debug.lines(),
             QStringList{"bool VigilManager::getTaskList(std::vector<VigilManager::TaskPWrapper>&): "
                         "Could't access to the file " +
                         QString::fromStdString(product_->folder / "1415") +
                         ", reason: No such file or directory"});
  }

  void runCountersOfRunZeroAreNotAsked() {
    VigilManager::ScanStat stats;
    stats.ScannedObjects = 5;
    qtgui_testing::DebugLines debug;
    QVERIFY(!VigilManager::getOdsTaskStat(0, stats));
    QCOMPARE(stats.ScannedObjects, 5ULL);
    QVERIFY(debug.lines().isEmpty());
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

    Vigil::Quarantine::QuarantineObject record;
    record.Filename = L"/x";
    product_->quarantine->Put(record);
    VigilManager::QuarantineSize size;
    QVERIFY(VigilManager::getQuarantineSize(size));
    QCOMPARE(size.objectCount, 1u);
    QCOMPARE(size.sizeLimit, Vigil::Settings::QuarantineSettings().QuarantineSizeLimit);
    QCOMPARE(VigilManager::getEventsHistorySize(QString()), quint64{0});
  }

  void settingsAndSchedules() {
    auto ods = TaskOf(*product_, TaskClass::ODS);
    VigilManager::ODSSettings settings;
    QVERIFY(VigilManager::getOdsTaskSettings(ods, settings));
    settings.ScanScope.push_back(VigilManager::defaultScanArea("/srv"));
    QVERIFY(VigilManager::setOdsTaskSettings(ods, settings));
    VigilManager::ODSSettings back;
    QVERIFY(VigilManager::getOdsTaskSettings(ods, back));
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
    product_->server.Script().Add(Vigil::EventStorage::EventStorageCommand::Count, failure);
    QCOMPARE(VigilManager::getEventsHistorySize("EventId > 0"), quint64{0});
    const std::size_t lists = product_->Count(C::kInterface, C::Get_Task_List);
    QCOMPARE(VigilManager::getEventsHistorySize("EventId > 0"), quint64{0});
    QCOMPARE(product_->Count(C::kInterface, C::Get_Task_List), lists + 1);  // bound again
  }

  // A privileged section asked for on the thread that holds the lock (a file
  // dialog is open): a failed call, nothing waits, the clients stay.
  void aSecondTakeOnTheSameThreadIsAFailedCall() {
    const auto client = Facade()->getQuaClient();
    VigilManager::QuarantineSize size;
    qtgui_testing::DebugLines debug;
    std::ofstream(product_->folder / "file") << "data";
    VigilManager::ScanStat stats;
    QString error;
    {
      GetPrivilegesGuard::Locker dialog;
      QVERIFY(!VigilManager::getQuarantineSize(size));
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

    QVERIFY(VigilManager::scanFiles({product_->folder / "file"}, stats, error));
    QCOMPARE(stats.ScannedObjects, 1ULL);
    const auto sent = product_->bl->Scans().ScanRequests().back();
    QCOMPARE(int(sent.Action), int(Vigil::Settings::ODS::Action::Recommended));
  }

  // A set-user-ID client run by an ordinary user sends only the files that
  // user may read; the others are named in the debug output and never reach
  // the product, which would act on them with its own rights.
  void onlyFilesTheUserMayReadAreScanned() {
    if (::geteuid() != 0) QSKIP("needs root to run the client as another user");
    const std::string folder = product_->folder.path();
    ::chmod(folder.c_str(), 0755);
    std::ofstream(folder + "/open") << "data";
    std::ofstream(folder + "/private") << "data";
    ::chmod((folder + "/open").c_str(), 0644);
    ::chmod((folder + "/private").c_str(), 0600);
    ::mkdir((folder + "/dir").c_str(), 0755);
    const std::vector<std::string> names{folder + "/open", folder + "/private", folder + "/dir",
                                         folder + "/missing"};
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::setresgid(65534, 65534, 0) != 0 || ::setresuid(65534, 65534, 0) != 0) ::_exit(90);
      VigilManager::ScanStat stats;
      QString error;
      const bool scanned = VigilManager::scanFiles(names, stats, error);
      ::_exit(scanned && stats.ScannedObjects == 1 && ::geteuid() == 65534 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    QCOMPARE(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    const auto sent = product_->bl->Scans().ScanRequests();
    QCOMPARE(sent.size(), std::size_t{1});
    QCOMPARE(sent[0].Files, std::vector<std::string>{folder + "/open"});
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
    QCOMPARE(product_->Received(), std::size_t{0});
  }

 private:
  std::unique_ptr<admin_facade_testing::StandinProduct> product_;
};

QTEST_GUILESS_MAIN(VigilManagerTest)
#include "vigil_manager_test.moc"
