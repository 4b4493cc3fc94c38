// The proxy over a real task process manager and a big watchdog of the test
// process: what reaches the watchdog, and in which order callers hear back.
#include "supervisor/src/supervisor/process_manager/task_process_manager_proxy.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"
#include "supervisor/src/supervisor/process_manager/testing/fake_big_watchdog.h"
#include "supervisor/src/supervisor/process_manager/testing/results.h"

namespace Loom {
namespace Supervisor {
namespace {

using CommonFiles::testing::TempFolder;
using Loom::Settings::TaskProcessState;
using Loom::Settings::TaskProcessType;
using Protocol::ErrorType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakeBigWatchdog;
using testing::Results;

// Writes ends into the same Results as the request callbacks, so one list shows both what was
// reported and in which order. The line carries the reason alone, since the fixture has a single
// process.
class Notifier : public ITaskProcessManager::INotifier {
 public:
  explicit Notifier(Results& results) : results_(results) {}
  void TaskProcessFinished(TaskProcessP p, const TaskProcessResult& result) override {
    results_.Add("notified " + std::to_string(static_cast<int>(result.GetReason())));
  }

 private:
  Results& results_;
};

class TaskProcessManagerProxyTest : public ::testing::Test {
 protected:
  // Joins the loop's thread while the members still exist. They go in reverse order of
  // declaration, so otherwise the loop would keep running while p, proxy and results are
  // destroyed, until the watchdog's own destructor stopped it.
  void TearDown() override { watchdog->StopLoop(); }

  std::string Id() const { return std::to_string(p->GetTaskProcessId()); }
  // Dispatches on the test's thread. The tests read Lines() straight afterwards without waiting,
  // so they rely on the callbacks having run before Report returns.
  void Started(ErrorType::Type reason) {
    FakeBigWatchdog::Report(TaskProcessStarted(p->GetTaskProcessId(), TaskProcessResult(reason)));
  }
  // The fixture sets no answer policy, so an order stays unanswered until a test reports its
  // outcome; that leaves time to make more requests in between.
  void Finished(ErrorType::Type reason) {
    FakeBigWatchdog::Report(TaskProcessFinished(p->GetTaskProcessId(), TaskProcessResult(reason)));
  }

  TempFolder dir;
  // Declared after dir so that the registry is released before its folder. p shares it and,
  // declared last, is let go first.
  std::shared_ptr<IStorage> storage = std::make_shared<Storage>(dir / "registry.db");
  std::unique_ptr<FakeBigWatchdog> watchdog = std::make_unique<FakeBigWatchdog>();
  Results results;
  Notifier notifier{results};
  // Takes a plain pointer to the notifier, which therefore has to be declared earlier and outlive
  // the proxy.
  TaskProcessManagerProxyP proxy =
      std::make_shared<TaskProcessManagerProxy>(&notifier, watchdog->Client());
  TaskProcessP p = std::make_shared<TaskProcess>(storage, TaskProcessType::Task, 7, L"/opt/task",
                                                 std::vector<std::wstring>{},
                                                 std::vector<std::wstring>{});
};

TEST_F(TaskProcessManagerProxyTest, RequestsOfOneKindJoinTheOutstandingOne) {
  proxy->StartTaskProcess(p, results.Callback("first start"));
  proxy->StartTaskProcess(p, results.Callback("second start"));
  // Waits for the loop's thread to record the order, so the outcome is reported for an order that
  // has really arrived.
  watchdog->WaitForOrders(1);
  Started(ErrorType::Ok);
  EXPECT_THAT(results.Lines(), ElementsAre("first start 1", "second start 1"));

  proxy->StopTaskProcess(p, results.Callback("first stop"));
  proxy->StopTaskProcess(p, results.Callback("second stop"));
  watchdog->WaitForOrders(2);
  Finished(ErrorType::ExecutionError);
  // Both stop callers get the reason the end was reported with, ExecutionError, written as 2; the
  // process counts as Stopped all the same.
  EXPECT_THAT(results.Lines(), ElementsAre("first start 1", "second start 1", "first stop 2",
                                           "second stop 2"));
  // Four requests became two orders, as each second request was completed by the answer to the
  // first.
  EXPECT_THAT(watchdog->Orders(), ElementsAre("start " + Id(), "stop " + Id()));
  EXPECT_EQ(TaskProcessState::Stopped, p->GetState());
}

TEST_F(TaskProcessManagerProxyTest, TheOtherKindIsHeldBackUntilTheOutstandingOneCompletes) {
  // A stop during a start goes out once the start has succeeded.
  proxy->StartTaskProcess(p, results.Callback("start"));
  // Accepted although the process is still Starting, a state in which the plain manager refuses a
  // stop.
  proxy->StopTaskProcess(p, results.Callback("stop"));
  EXPECT_THAT(watchdog->WaitForOrders(1), ElementsAre("start " + Id()));
  Started(ErrorType::Ok);
  // The stop's callback is still silent here: its order has just been released and waits for an
  // end of its own.
  EXPECT_THAT(results.Lines(), ElementsAre("start 1"));
  EXPECT_THAT(watchdog->WaitForOrders(2), ElementsAre("start " + Id(), "stop " + Id()));
  // A start during that stop (a restart) goes out once the stop is done.
  proxy->StartTaskProcess(p, results.Callback("restart"));
  // One report does two things: it completes the stop, and it releases the held restart as the
  // third order.
  Finished(ErrorType::Ok);
  EXPECT_THAT(watchdog->WaitForOrders(3), ElementsAre("start " + Id(), "stop " + Id(), "start " + Id()));
  Started(ErrorType::Ok);
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "stop 1", "restart 1"));
  EXPECT_EQ(TaskProcessState::Started, p->GetState());
  EXPECT_THAT(proxy->GetTaskProcessList(), ElementsAre(p));
  EXPECT_EQ(p, proxy->GetTaskProcessById(p->GetTaskProcessId()));
}

TEST_F(TaskProcessManagerProxyTest, AStopHeldBehindAFailedStartSucceedsAfterTheStartCallbacks) {
  proxy->StartTaskProcess(p, results.Callback("start"));
  proxy->StopTaskProcess(p, results.Callback("stop"));
  proxy->StopTaskProcess(p, results.Callback("stop too"));
  watchdog->WaitForOrders(1);
  // Mended: the held stop no longer throws out of the dispatch before the
  // start's callers hear back; there is nothing left to stop.
  EXPECT_NO_THROW(Started(ErrorType::ExecutionError));
  EXPECT_THAT(results.Lines(), ElementsAre("start 2", "stop 1", "stop too 1"));
  EXPECT_EQ(TaskProcessState::Stopped, p->GetState());
  // The held stops completed without an order, so the start is still the sole entry.
  EXPECT_THAT(watchdog->Orders(), ElementsAre("start " + Id()));
  // Nothing stays behind: the next start goes out.
  proxy->StartTaskProcess(p, results.Callback("again"));
  // The count includes the failed start's order, so 2 means one new order.
  watchdog->WaitForOrders(2);
  Started(ErrorType::Ok);
  EXPECT_EQ("again 1", results.Lines().back());
}

TEST_F(TaskProcessManagerProxyTest, ARefusedRequestLeavesNothingBehind) {
  try {
    // The refusal is thrown straight to the caller, and its callback stays uncalled.
    proxy->StopTaskProcess(p, results.Callback("stop"));
    FAIL() << "a stopped process was stopped";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ("StopTaskProcess() : task process is not started", e.Description());
  }
  proxy->StartTaskProcess(p, results.Callback("start"));
  watchdog->WaitForOrders(1);
  Started(ErrorType::Ok);
  // Had the refused stop stayed queued, this one would join it and send no order, or "stop 1"
  // would appear twice below.
  proxy->StopTaskProcess(p, results.Callback("stop"));
  EXPECT_THAT(watchdog->WaitForOrders(2), ElementsAre("start " + Id(), "stop " + Id()));
  Finished(ErrorType::Ok);
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "stop 1"));
}

TEST_F(TaskProcessManagerProxyTest, OnlyEndsNobodyAskedForReachTheNotifier) {
  proxy->StartTaskProcess(p, results.Callback("start"));
  watchdog->WaitForOrders(1);
  Started(ErrorType::Ok);
  // No stop is outstanding, so this end goes to the notifier; in the tests above the same report
  // completes a stop and adds no "notified" line.
  Finished(ErrorType::ExecutionError);
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "notified 2"));
  EXPECT_THAT(proxy->GetTaskProcessList(), IsEmpty());
}

TEST_F(TaskProcessManagerProxyTest, DestroyingTheProxyCallsNoQueuedCallback) {
  proxy->StartTaskProcess(p, results.Callback("start"));
  proxy->StopTaskProcess(p, results.Callback("stop"));
  watchdog->WaitForOrders(1);
  // Goes with one request sent and one held. The bus is process-wide and outlives the proxy, so
  // the report that follows is still dispatched.
  proxy.reset();
  Started(ErrorType::Ok);
  EXPECT_THAT(results.Lines(), IsEmpty());
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
