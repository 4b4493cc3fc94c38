// The task process manager against a big watchdog of the test process (real
// socket pair, its own poll loop); answers arrive as signals on the
// process-wide bus, as the main supervisor raises them.
#include "supervisor/src/supervisor/process_manager/task_process_manager.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/temp_folder.h"
#include "spoor/testing/recording_sink.h"
#include "spoor/trace_manager.h"
#include "supervisor/src/supervisor/process_manager/testing/fake_big_watchdog.h"
#include "supervisor/src/supervisor/process_manager/testing/results.h"

namespace Loom {
namespace Supervisor {
namespace {

using CommonFiles::testing::TempFolder;
using Loom::Settings::TaskProcessState;
using Loom::Settings::TaskProcessType;
using Protocol::ErrorType;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::FakeBigWatchdog;
using testing::Results;

// Records the id as well as the reason, since these tests run several processes at once.
class Notifier : public ITaskProcessManager::INotifier {
 public:
  explicit Notifier(Results& results) : results_(results) {}
  void TaskProcessFinished(TaskProcessP p, const TaskProcessResult& result) override {
    last = p;
    results_.Add("notified " + std::to_string(p->GetTaskProcessId()) + " " +
                 std::to_string(static_cast<int>(result.GetReason())));
  }
  // Shares ownership of the process, so it keeps the registry row alive too; a test that expects
  // the row to go has to reset this first.
  TaskProcessP last;

 private:
  Results& results_;
};

class TaskProcessManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spoor::testing::RecordTraceInto(trace, spoor::TraceLevel::Debug, true);
  }
  // Stops the loop's thread before the members go, because the answers it dispatches call into
  // manager and results.
  void TearDown() override { watchdog->StopLoop(); }

  // Each call makes a new process with its own id and registry row. Of the two lists the first is
  // the environment and the second the command line, as the start order shows below.
  TaskProcessP NewProcess(const std::wstring& path = L"/opt/task") {
    return std::make_shared<TaskProcess>(storage, TaskProcessType::Task, 1415, path,
                                         std::vector<std::wstring>{L"A=1", L"B=2"},
                                         std::vector<std::wstring>{L"-x", L"y"});
  }
  // Reads the row instead of the object, so a state that was set in memory but not written to the
  // registry shows up as a difference.
  TaskProcessState::Type RowState(TaskProcessID id) {
    IStorage::TaskProcessType row;
    storage->GetTaskProcess(id, row);
    return row.state;
  }
  // Starts `p` with the watchdog answering 1.
  void Start(const TaskProcessP& p, std::size_t results_before) {
    // The policy is in place for this one start. `results_before` is the number of lines already
    // written, because WaitFor counts them all: Start(q, 1) returns once there are two.
    watchdog->AnswerStarts(FakeBigWatchdog::Always(ErrorType::Ok));
    manager->StartTaskProcess(p, results.Callback("start"));
    results.WaitFor(results_before + 1);
    // Later orders stay unanswered again, so a test can look at Starting and Stopping before it
    // reports an outcome.
    watchdog->AnswerStarts(nullptr);
    // A fatal failure here returns from this helper, not from the test that called it.
    ASSERT_EQ(TaskProcessState::Started, p->GetState());
  }
  // Looks for a piece of text in all lines recorded so far, so the wording around it may differ.
  bool Traced(const std::string& text) {
    for (const auto& line : trace->Lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::shared_ptr<spoor::testing::RecordLog> trace = std::make_shared<spoor::testing::RecordLog>();
  TempFolder dir;
  std::shared_ptr<IStorage> storage = std::make_shared<Storage>(dir / "registry.db");
  std::unique_ptr<FakeBigWatchdog> watchdog = std::make_unique<FakeBigWatchdog>();
  Results results;
  Notifier notifier{results};
  // Declared last so that it is released first: it holds a plain pointer to the notifier, and the
  // callbacks it has queued write to results.
  std::shared_ptr<TaskProcessManager> manager =
      std::make_shared<TaskProcessManager>(&notifier, watchdog->Client());
};

TEST_F(TaskProcessManagerTest, ATaskProcessOwnsItsRegistryRow) {
  TaskProcessID id;
  {
    TaskProcessP p = NewProcess();
    id = p->GetTaskProcessId();
    EXPECT_EQ(TaskProcessState::Stopped, p->GetState());
    // The row starts as Starting, the object as Stopped.
    IStorage::TaskProcessType row;
    storage->GetTaskProcess(id, row);
    EXPECT_EQ(TaskProcessState::Starting, row.state);
    EXPECT_EQ(1415, row.product_id);
    EXPECT_EQ(L"/opt/task", row.path);
    EXPECT_EQ(TaskProcessType::Task, row.type);
    p->SetState(TaskProcessState::Started);
    // SetState writes through to the row; no separate save is needed.
    EXPECT_EQ(TaskProcessState::Started, RowState(id));
    // The second process is a temporary and is gone at the end of this statement, so the empty
    // registry below covers its row as well as p's.
    EXPECT_NE(id, NewProcess()->GetTaskProcessId());
  }
  std::vector<IStorage::TaskProcessType> rows;
  storage->GetTaskProcesses(rows);
  EXPECT_THAT(rows, IsEmpty());
}

TEST_F(TaskProcessManagerTest, StartAndStopGoToTheBigWatchdogAndEveryStateReachesTheRegistry) {
  TaskProcessP p = NewProcess(), q = NewProcess(L"/opt/other");
  const TaskProcessID id = p->GetTaskProcessId();
  // No policy is set, so p stays in Starting until the report further down, and the checks in
  // between cannot race with an answer.
  manager->StartTaskProcess(p, results.Callback("start p"));
  EXPECT_THAT(watchdog->WaitForOrders(1), ElementsAre("start " + std::to_string(id)));
  EXPECT_EQ(TaskProcessState::Starting, p->GetState());
  EXPECT_EQ(TaskProcessState::Starting, RowState(id));
  // The fake records the order's text and its data under one lock, so once WaitForOrders(1) has
  // returned, the first element exists.
  const Settings::WatchdogStartTaskData order = watchdog->StartOrders().at(0);
  EXPECT_EQ(L"/opt/task", order.path);
  EXPECT_THAT(order.commandLine, ElementsAre(L"-x", L"y"));
  EXPECT_THAT(order.environment, ElementsAre(L"A=1", L"B=2"));
  EXPECT_THROW(manager->GetTaskProcessById(id), CommonFiles::Exception);  // Starting: not listed
  EXPECT_TRUE(Traced("StartTaskProcess:(" + std::to_string(id) +
                     ") /opt/task Args: -x y  Env: A=1:B=2:"));

  FakeBigWatchdog::Report(TaskProcessStarted(id, TaskProcessResult(ErrorType::Ok)));
  EXPECT_THAT(results.Lines(), ElementsAre("start p 1"));
  EXPECT_EQ(TaskProcessState::Started, RowState(id));
  // One line, "start p 1", is already in, so the helper waits for the second.
  Start(q, 1);
  EXPECT_THAT(manager->GetTaskProcessList(), ElementsAre(p, q));
  EXPECT_EQ(p, manager->GetTaskProcessById(id));

  manager->StopTaskProcess(p, results.Callback("stop p"));
  // The third order overall, after the starts of p and q.
  EXPECT_THAT(watchdog->WaitForOrders(3), Contains("stop " + std::to_string(id)));
  EXPECT_EQ(TaskProcessState::Stopping, RowState(id));
  EXPECT_EQ(p, manager->GetTaskProcessById(id));  // listed until the stop completes
  FakeBigWatchdog::Report(TaskProcessFinished(id, TaskProcessResult(ErrorType::Ok)));
  EXPECT_THAT(results.Lines(), ElementsAre("start p 1", "start 1", "stop p 1"));
  EXPECT_EQ(TaskProcessState::Stopped, RowState(id));
  EXPECT_THAT(manager->GetTaskProcessList(), ElementsAre(q));
  try {
    manager->GetTaskProcessById(id);
    FAIL() << "found a stopped task process";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ("Cannot find task_process", e.Description());
  }
  // A requested stop is not reported to the notifier; a stopped process
  // starts again.
  Start(p, 3);
  // Still null after three successful starts and a requested stop, so none of them reached the
  // notifier.
  EXPECT_EQ(nullptr, notifier.last);
}

TEST_F(TaskProcessManagerTest, RequestsInTheWrongStateAreRefusedAndChangeNothing) {
  TaskProcessP p = NewProcess();
  // Expects the exact message and a backtrace. The request comes as a function so that the same
  // start and stop can be tried again in each state.
  const auto refused = [&](const std::function<void()>& request, const char* message) {
    try {
      request();
      ADD_FAILURE() << "not refused: " << message;
    } catch (const CommonFiles::Exception& e) {
      EXPECT_STREQ(message, e.Description());
      EXPECT_FALSE(e.Backtrace().empty());
    }
  };
  // A refused request must drop its callback: "again" may not turn up in the results at the end.
  const auto start = [&] { manager->StartTaskProcess(p, results.Callback("again")); };
  const auto stop = [&] { manager->StopTaskProcess(p, results.Callback("stop")); };
  const char* not_stopped = "StartTaskProcess() : task process is not stopped";
  const char* not_started = "StopTaskProcess() : task process is not started";

  refused(stop, not_started);  // Stopped
  manager->StartTaskProcess(p, results.Callback("start"));
  watchdog->WaitForOrders(1);
  // Starting allows neither request. The manager does not queue the stop for later, which is what
  // the proxy adds.
  refused(start, not_stopped);  // Starting
  refused(stop, not_started);
  FakeBigWatchdog::Report(TaskProcessStarted(p->GetTaskProcessId(), TaskProcessResult(ErrorType::Ok)));
  refused(start, not_stopped);  // Started
  manager->StopTaskProcess(p, results.Callback("stop"));
  watchdog->WaitForOrders(2);
  refused(stop, not_started);  // Stopping
  EXPECT_EQ(TaskProcessState::Stopping, p->GetState());
  // Five requests were refused and two accepted; the two orders are the accepted start and stop.
  EXPECT_EQ(2u, watchdog->Orders().size());
  // The accepted stop is still unanswered, so it has no line yet.
  EXPECT_THAT(results.Lines(), ElementsAre("start 1"));
}

TEST_F(TaskProcessManagerTest, AFailedStartLeavesTheProcessStoppedWithTheWatchdogsReason) {
  for (ErrorType::Type reason : {ErrorType::Unknown, ErrorType::ExecutionError,
                                 ErrorType::TooManyProcesses, ErrorType::TaskProcessNotFound}) {
    SCOPED_TRACE(reason);
    TaskProcessP p = NewProcess();
    // Fresh for each reason, so that WaitFor(1) cannot be satisfied by a line from an earlier
    // round.
    Results mine;
    watchdog->AnswerStarts(FakeBigWatchdog::Always(reason));
    manager->StartTaskProcess(p, mine.Callback("start"));
    // The answer is dispatched on the loop's thread; waiting for the callback's line comes before
    // the state is read.
    EXPECT_THAT(mine.WaitFor(1), ElementsAre("start " + std::to_string(reason)));
    EXPECT_EQ(TaskProcessState::Stopped, p->GetState());
    EXPECT_EQ(TaskProcessState::Stopped, RowState(p->GetTaskProcessId()));
    // A start that fails must not enter the list of started processes, not even for a reason that
    // says the process was not found.
    EXPECT_THAT(manager->GetTaskProcessList(), IsEmpty());
  }
  // A throw during the dispatch on the loop's thread would not reach the test by itself; the fake
  // collects it here.
  EXPECT_THAT(watchdog->Errors(), IsEmpty());
}

TEST_F(TaskProcessManagerTest, RequestsThatCannotReachTheBigWatchdogCompleteWithReason10) {
  // A stop whose link dies: Stopped and out of the list, though the process
  // may still run.
  TaskProcessP p = NewProcess();
  Start(p, 0);
  // Set before the stop is sent, and used up by one stop order: the fake shuts the link down
  // instead of answering.
  watchdog->CloseOnStop();
  manager->StopTaskProcess(p, results.Callback("stop"));
  // Nobody reports an end here. The failed request itself completes the stop, with reason 10 in
  // place of a reason from the watchdog.
  EXPECT_THAT(results.WaitFor(2), ElementsAre("start 1", "stop 10"));
  EXPECT_EQ(TaskProcessState::Stopped, p->GetState());
  EXPECT_THAT(manager->GetTaskProcessList(), IsEmpty());

  // A start on a link whose far end is closed.
  FakeBigWatchdog dead(true);
  // Works without a notifier, as this manager has no started process whose end could be reported.
  auto lonely = std::make_shared<TaskProcessManager>(nullptr, dead.Client());
  TaskProcessP q = NewProcess();
  Results mine;
  lonely->StartTaskProcess(q, mine.Callback("start"));
  EXPECT_THAT(mine.WaitFor(1), ElementsAre("start 10"));
  EXPECT_EQ(TaskProcessState::Stopped, q->GetState());
  EXPECT_EQ(TaskProcessState::Stopped, RowState(q->GetTaskProcessId()));
  // TearDown stops the fixture's watchdog, not this one. Its loop has to end before mine, q and
  // lonely, which are declared later and so are destroyed first.
  dead.StopLoop();
}

TEST_F(TaskProcessManagerTest, AnEndNobodyAskedForStopsTheProcessAndTellsTheNotifier) {
  TaskProcessP p = NewProcess(), q = NewProcess();
  Start(p, 0);
  Start(q, 1);
  const TaskProcessID id = p->GetTaskProcessId();
  // No stop was requested for p, so this end is unasked for and goes to the notifier with reason
  // 2.
  FakeBigWatchdog::Report(TaskProcessFinished(id, TaskProcessResult(ErrorType::ExecutionError)));
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "start 1", "notified " + std::to_string(id) + " 2"));
  EXPECT_EQ(p, notifier.last);
  // Mended: the ended process leaves the started list and its row says
  // Stopped, so dropping it leaks nothing.
  EXPECT_EQ(TaskProcessState::Stopped, p->GetState());
  EXPECT_EQ(TaskProcessState::Stopped, RowState(id));
  // Removing p must leave the other started process in place.
  EXPECT_THAT(manager->GetTaskProcessList(), ElementsAre(q));
  EXPECT_THROW(manager->GetTaskProcessById(id), CommonFiles::Exception);
  // Both this reference and p keep the process alive, and either would keep its row.
  notifier.last.reset();
  p.reset();
  // The row goes with the last reference, which the loop's thread may still
  // hold for a moment in the start's completion after the test saw it.
  std::vector<IStorage::TaskProcessType> rows;
  CommonFiles::testing::PollUntil(
      [&] {
        storage->GetTaskProcesses(rows);
        return rows.size() == 1;
      },
      "the ended process's registry row to go with its last reference");
  // The remaining row has to be that of q, which is still running.
  EXPECT_EQ(q->GetTaskProcessId(), rows[0].task_process_id);
}

TEST_F(TaskProcessManagerTest, UnknownOutcomesAreTracedOrRefusedAsTheyCome) {
  // An end of a process that is not started only traces, whatever its reason.
  EXPECT_NO_THROW(FakeBigWatchdog::Report(
      TaskProcessFinished(4242, TaskProcessResult(ErrorType::TaskProcessNotFound))));
  // With TaskProcessNotFound the trace takes the end for a process that had already stopped; with
  // Ok, below, it names the id it could not find.
  EXPECT_TRUE(Traced("probably already stopped"));
  EXPECT_NO_THROW(FakeBigWatchdog::Report(TaskProcessFinished(4243, TaskProcessResult(ErrorType::Ok))));
  EXPECT_TRUE(Traced("Cannot find task process 4243 in the process queue"));
  // A start outcome for a process that is not starting is refused to the
  // dispatcher.
  try {
    // Report passes on what the dispatch throws, so the refusal arrives here on the test's thread.
    FakeBigWatchdog::Report(TaskProcessStarted(4244, TaskProcessResult(ErrorType::Ok)));
    FAIL() << "accepted";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ("Cannot find task process 4244 in the start queue", e.Description());
  }
  // Neither a request callback nor the notifier heard of the three unknown processes.
  EXPECT_THAT(results.Lines(), IsEmpty());
}

TEST_F(TaskProcessManagerTest, DestroyingTheManagerCallsNoQueuedCallbackAndLaterSignalsAreIgnored) {
  TaskProcessP p = NewProcess(), q = NewProcess();
  Start(p, 0);
  // Stays unanswered, because Start cleared the policy; the start of q does too, which leaves one
  // request of each kind outstanding.
  manager->StopTaskProcess(p, results.Callback("stop"));
  manager->StartTaskProcess(q, results.Callback("start q"));
  // Three orders are the start and stop of p and the start of q, so both open requests have been
  // sent before the manager goes.
  watchdog->WaitForOrders(3);
  manager.reset();
  // Both processes are still held by the test, so the signals carry the ids of live processes that
  // no longer have a manager.
  FakeBigWatchdog::Report(TaskProcessFinished(p->GetTaskProcessId(), TaskProcessResult(ErrorType::Ok)));
  FakeBigWatchdog::Report(TaskProcessStarted(q->GetTaskProcessId(), TaskProcessResult(ErrorType::Ok)));
  // The one line comes from before the reset.
  EXPECT_THAT(results.Lines(), ElementsAre("start 1"));
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
