#include "admin_tools/admin_facade/admin_facade.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "admin_tools/admin_facade/testing/standin_product.h"
#include "bl_iface/bl_error.h"
#include "spoor/testing/recording_sink.h"
#include "spoor/trace_manager.h"

namespace Vigil {
namespace {

namespace BLS = BLIface::Settings;
namespace C = BLIface::Commands;
using TS = Loom::Settings::TaskState;
using TaskClass = BLIface::Task::TaskClass;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(AdminFacadeErrorsTest, MessagesJoinTypeCodeAndDescription) {
  const AdminFacade::CommandException command(
      Vigil::Settings::CommandError(static_cast<Vigil::Settings::Protocol::ErrorType::Type>(3), 5,
                                    L"x"));
  EXPECT_STREQ(command.what(), " Code: 3 Ext.: 5 Desc: x");
  // Exceptions may be copied while they are thrown and caught, so a copy must carry both its text
  // and the error it was made from.
  const AdminFacade::CommandException copy = command;
  EXPECT_STREQ(copy.what(), " Code: 3 Ext.: 5 Desc: x");
  EXPECT_EQ(copy.error().ExtendedCode, 5);
  // A negative extended code keeps its sign in the text.
  const AdminFacade::QuaException qua(Vigil::Quarantine::CommandError(
      Vigil::Quarantine::ErrorType(Vigil::Quarantine::ErrorType::CreateType(4)), -2, L"gone"));
  EXPECT_STREQ(qua.what(), " Code: 4 Ext.: -2 Desc: gone");
}

// The facade against the stand-in product, found through a stand-in
// supervisor; the records of the "admin" category are kept.
class AdminFacadeTest : public ::testing::Test {
 protected:
  AdminFacadeTest() {
    // Debug level, since several tests compare the Debug records that precede a request.
    spoor::testing::RecordTraceInto(log_, spoor::TraceLevel::Debug);
  }

  // The messages of the admin records, "<level>:<text>", timers left out.
  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    for (const auto& r : log_->Records()) {
      // Timer records hold measured times that differ from run to run, and they would upset the
      // tests that compare the list by position.
      if (r.record.Subsystem() != "admin" ||
          r.record.Message().find("] Timing: ") != std::string::npos)
        continue;
      std::string text = r.record.Message();
      if (text.rfind("[", 0) == 0) text = text.substr(text.find("] ") + 2);
      // The level goes in front as a number. In the tests below 1 is a Debug record, 2 an Info
      // record and 5 a Fatal one.
      out.push_back(std::to_string(r.record.Level()) + ":" + text);
    }
    return out;
  }

  // Looks the task up through the facade, which sends requests of its own. A test that scripts a
  // state calls ScriptState first, so that the task is fetched with that state. A successful
  // look-up leaves just timer records, which Records() drops.
  AdminFacade::TaskP Task(TaskClass::Type task_class) {
    return facade_.getTask(static_cast<std::int64_t>(product_.TaskOf(task_class)));
  }

  // The task's run is reported in `state`, and every control request is
  // accepted.
  void ScriptState(TaskClass::Type task_class, TS::Type state) {
    BLS::Proto_RuntimeTaskDescription run;
    // The run has the persistent identifier of the real task, the made-up runtime identifier 77
    // and no known previous state.
    run.Description = BLS::RuntimeTaskDescription(
        Loom::Settings::TaskID(product_.TaskOf(task_class)), Loom::Settings::TaskID(77), state,
        TS::Unknown, L"ODS", task_class);
    // A lasting reply, given each time until the next ScriptState sets another; Queue, used
    // further down, answers once.
    product_.scripted->Always(C::kInterface, C::Get_Runtime_Task, run);
    // A default CommandError means that the request was accepted.
    for (auto request : {C::Stop_Task, C::Suspend_Task, C::Resume_Task})
      product_.scripted->Always(C::kInterface, request, BLS::CommandError());
    BLS::Proto_StartTaskDescription started;
    // A start is answered with the identifier of a new run, 78, apart from the 77 of the run
    // described above.
    started.TaskId = Loom::Settings::TaskID(78);
    product_.scripted->Always(C::kInterface, C::Start_Task, started);
  }
  // A running total, which is why the loops below compare differences.
  std::size_t Sent(C::Id command) const { return product_.Count(C::kInterface, command); }

  // The facade is declared last and so destroyed first, while the product and the log still exist.
  std::shared_ptr<spoor::testing::RecordLog> log_ = std::make_shared<spoor::testing::RecordLog>();
  admin_facade_testing::StandinProduct product_;
  AdminFacade facade_;
};

TEST_F(AdminFacadeTest, TaskClientIsBuiltOnceAndKeptUntilReset) {
  const auto first = facade_.getQuaClient();
  // One look-up of the task list, one discovery for both connections (the
  // settings manager's, the client's own).
  EXPECT_EQ(Sent(C::Get_Task_List), 1u);
  EXPECT_EQ(product_.supervisor.BLAddressRequests(), 1);
  // The total of everything received, so an unchanged value shows that the second call sent
  // nothing at all, not merely no second look-up.
  const std::size_t received = product_.Received();
  EXPECT_EQ(facade_.getQuaClient(), first);
  EXPECT_EQ(product_.Received(), received);
  EXPECT_EQ(product_.supervisor.BLAddressRequests(), 1);

  facade_.resetClients();
  const auto second = facade_.getQuaClient();
  // The test still holds the first client, so its address cannot be reused and different pointers
  // do mean a new client.
  EXPECT_NE(second, first);
  EXPECT_EQ(Sent(C::Get_Task_List), 2u);
  // The client reaches the task.
  EXPECT_EQ(facade_.quaInfo(L"").ObjectCount, 0u);
}

TEST_F(AdminFacadeTest, TheTaskOfAClientMustBeOne) {
  BLS::TaskDescription created;
  // Created directly in the model, so there are now two tasks of the statistics class and the
  // facade must not pick one of them.
  ASSERT_TRUE(product_.model->Create(L"Second statistics", Vigil::Settings::StatisticsSettings(),
                                     created).IsOk());
  try {
    facade_.getStatClient();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "More than one task of class 262 found");
  }
  // With the second task gone the same call has to succeed on the same facade, without a reset.
  ASSERT_TRUE(product_.model->Delete(created.TaskId.Id).IsOk());
  EXPECT_TRUE(facade_.getStatClient());  // nothing was kept from the failure

  const unsigned long long qua = product_.TaskOf(TaskClass::Quarantine);
  // Stopping goes by the identifier of the run and deleting by that of the task, so the run is
  // looked up first. The task is stopped before it is deleted.
  BLS::RuntimeTaskDescription run;
  ASSERT_TRUE(product_.model->Runtime(qua, run).IsOk());
  ASSERT_TRUE(product_.model->Stop(run.RuntimeTaskId.Id).IsOk());
  ASSERT_TRUE(product_.model->Delete(qua).IsOk());
  try {
    facade_.quaInfo(L"");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Couldn't get task of class 258");
  }
}

// An identifier that does not fit in 32 bits would reach another task once
// cut: the quarantine client refuses it before anything is sent to a task.
TEST_F(AdminFacadeTest, TaskIdentifiersOf32BitsOrMoreAreRefused) {
  BLS::Proto_TaskDescriptions list;
  // 2^32 + 3 is 4294967299; cut to 32 bits it would be 3, a different identifier. The exception
  // must name the full number.
  list.Descriptions.push_back(std::make_shared<BLS::TaskDescription>(
      Loom::Settings::TaskID((1ULL << 32) + 3), L"Quarantine", TaskClass::Quarantine));
  // Queued for one use: the failing call takes the made-up list and run, and the last call of the
  // test sees the real task again.
  product_.scripted->Queue(C::kInterface, C::Get_Task_List, list);
  BLS::Proto_RuntimeTaskDescription run;
  run.Description = BLS::RuntimeTaskDescription(Loom::Settings::TaskID((1ULL << 32) + 3),
                                                Loom::Settings::TaskID(5), TS::Started,
                                                TS::Unknown, L"Quarantine", TaskClass::Quarantine);
  product_.scripted->Queue(C::kInterface, C::Get_Runtime_Task, run);
  try {
    facade_.quaInfo(L"");
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_THAT(e.what(), HasSubstr("4294967299"));
  }
  // Shows that the refusal came on the facade's side: no statistics request reached a quarantine
  // task.
  EXPECT_EQ(product_.Count(1415, Vigil::Quarantine::QuarantineCommand::GetStat), 0u);
  EXPECT_EQ(facade_.quaInfo(L"").ObjectCount, 0u);  // the real task, next time
}

// The address is found once and the managers keep their connections until a
// reset, which is what a failed call brings: then both are found anew.
TEST_F(AdminFacadeTest, ManagersAndTheAddressAreKeptUntilReset) {
  const auto settings = facade_.getSettingsManager();
  const auto tasks_manager = facade_.getTaskManager();
  EXPECT_EQ(facade_.getSettingsManager(), settings);
  EXPECT_EQ(facade_.getTaskManager(), tasks_manager);
  std::vector<AdminFacade::TaskP> tasks;
  for (int round = 0; round < 3; ++round) {
    // Cleared before each listing, so that the 12 checked below is the size of a single one.
    tasks.clear();
    facade_.getTaskList(tasks);
    facade_.getTask(static_cast<std::int64_t>(product_.TaskOf(TaskClass::Quarantine)));
  }
  EXPECT_EQ(tasks.size(), 12u);
  // Two managers, three listings and three look-ups have needed a single discovery.
  EXPECT_EQ(product_.supervisor.BLAddressRequests(), 1);

  facade_.resetClients();
  const auto again = facade_.getSettingsManager();
  // The old manager is still held here, so a different pointer is bound to be a new object.
  EXPECT_NE(again, settings);
  EXPECT_EQ(product_.supervisor.BLAddressRequests(), 2);
  tasks.clear();
  settings->GetTaskList(tasks);  // the first proxy still works where its holder keeps it
  EXPECT_EQ(tasks.size(), 12u);
}

// A business-logic service that moved: the connection to the kept address
// fails, and the reset after that failure finds the new one.
TEST_F(AdminFacadeTest, AFailedConnectionBringsANewDiscovery) {
  facade_.getSettingsManager();
  // Drops the address found by the call above; without this the change in the supervisor would go
  // unnoticed.
  facade_.resetClients();
  product_.supervisor.SetBLAddress(product_.folder / "moved.sock");
  EXPECT_THROW(facade_.getSettingsManager(), std::exception);
  // The discovery itself succeeded and is counted; what failed was the connection to the address
  // it gave.
  EXPECT_EQ(product_.supervisor.BLAddressRequests(), 2);
  // The supervisor now gives a working address, but the facade asks for it only after a reset, so
  // the next attempt fails without a new request.
  product_.supervisor.SetBLAddress(product_.folder / "bl");
  EXPECT_THROW(facade_.getSettingsManager(), std::exception);  // still the kept, wrong address
  EXPECT_EQ(product_.supervisor.BLAddressRequests(), 2);
  facade_.resetClients();
  EXPECT_TRUE(facade_.getSettingsManager());
  EXPECT_EQ(product_.supervisor.BLAddressRequests(), 3);
}

TEST_F(AdminFacadeTest, StartAndResumeSendOnlyWhatTheStateAllows) {
  struct Case {
    TS::Type state;
    bool resume;
    std::size_t starts, resumes;
  };
  // Started and Resumed both stop either request, here with two starts and one resume. Elsewhere
  // the request follows the method called: starting a suspended or failed task sends a start, and
  // resuming a stopped one sends a resume.
  const Case cases[] = {
      {TS::Resumed, false, 0, 0}, {TS::Started, false, 0, 0}, {TS::Suspended, false, 1, 0},
      {TS::Failed, false, 1, 0},  {TS::Started, true, 0, 0},  {TS::Stopped, true, 0, 1},
      {TS::Suspended, true, 0, 1},
  };
  for (const Case& c : cases) {
    // The state has to be scripted before the task is fetched, for the facade reads it from the
    // task object.
    ScriptState(TaskClass::ODS, c.state);
    const auto task = Task(TaskClass::ODS);
    // Taken afresh for each case, since the counters go on growing over the loop.
    const std::size_t starts = Sent(C::Start_Task), resumes = Sent(C::Resume_Task);
    if (c.resume)
      facade_.resumeTask(task);
    else
      facade_.startTask(task);
    EXPECT_EQ(Sent(C::Start_Task) - starts, c.starts) << c.state << c.resume;
    EXPECT_EQ(Sent(C::Resume_Task) - resumes, c.resumes) << c.state << c.resume;
  }
  const std::string id = std::to_string(product_.TaskOf(TaskClass::ODS));
  const auto records = Records();
  // The first case: the Debug record, then the Info record, nothing sent.
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0], "1:startTask('" + id + "')");
  EXPECT_EQ(records[1], "2:Task is already started (resumed) (state=7)");
  EXPECT_NE(std::find(records.begin(), records.end(), "1:resumeTask('" + id + "')"),
            records.end());
}

TEST_F(AdminFacadeTest, StopAndSuspendSendNothingToATaskAlreadyThere) {
  ScriptState(TaskClass::ODS, TS::Stopped);
  facade_.stopTask(Task(TaskClass::ODS));
  ScriptState(TaskClass::ODS, TS::Suspended);
  facade_.suspendTask(Task(TaskClass::ODS));
  // Each task was already in the state asked for, so neither request may have been sent.
  EXPECT_EQ(Sent(C::Stop_Task) + Sent(C::Suspend_Task), 0u);
  // The scripted state is still Suspended, which is not Stopped, so this request does go out and
  // accounts for the single stop counted below.
  facade_.stopTask(Task(TaskClass::ODS));
  ScriptState(TaskClass::ODS, TS::Started);
  facade_.suspendTask(Task(TaskClass::ODS));
  EXPECT_EQ(Sent(C::Stop_Task), 1u);
  EXPECT_EQ(Sent(C::Suspend_Task), 1u);
  const auto records = Records();
  EXPECT_NE(std::find(records.begin(), records.end(), "2:Task is already stopped"), records.end());
  EXPECT_NE(std::find(records.begin(), records.end(), "2:Task is already suspended"),
            records.end());
}

TEST_F(AdminFacadeTest, TaskListsAndLookUps) {
  // One null entry beforehand shows that the list by class appends: with the one ODS task the size
  // becomes 2.
  std::vector<AdminFacade::TaskP> tasks{nullptr};
  facade_.getTaskList(tasks, TaskClass::ODS);
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0], nullptr);  // kept
  EXPECT_EQ(tasks[1]->GetTaskClass(), TaskClass::ODS);
  // Two records for one call: the full listing inside it, then the class listing. The second
  // counts the null entry as well.
  EXPECT_THAT(Records(), ElementsAre("1:getTaskList: 12 found", "1:getTaskList(class=256): 2 found"));

  EXPECT_EQ(facade_.getTask(static_cast<std::int64_t>(product_.TaskOf(TaskClass::OAS)))
                ->GetTaskClass(),
            TaskClass::OAS);
  try {
    facade_.getTask(4242);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Couldn't find task with id 4242");
  }
  // The failed look-up also leaves a Fatal record with the same text as the exception.
  EXPECT_EQ(Records().back(), "5:Couldn't find task with id 4242");
}

// A task of a class outside the table: no request is made.
class ClassNineTask : public BLIface::Proxy::ITask {
 public:
  // The cast makes a value without a name in the enumeration, so no case of the facade's switch
  // can match it.
  TaskClass::Type GetTaskClass() const override { return static_cast<TaskClass::Type>(9); }
  const wchar_t* GetTaskName() const override { return L""; }
  TS::Type GetCurrentTaskState() const override { return TS::Stopped; }
  TS::Type GetPreviousTaskState() const override { return TS::Stopped; }
  const BLIface::Task::TaskID& GetPersistentTaskId() const override { return id_; }
  BLIface::Task::TaskID GetRuntimeTaskId() const override { return id_; }
  time_t GetTaskStartTime() const override { return 0; }
  int GetTaskProgressPercent() override { return 0; }

 private:
  // Has to be a member, because GetPersistentTaskId returns a reference to it.
  BLIface::Task::TaskID id_{9};
};

TEST_F(AdminFacadeTest, SettingsOfEveryClassAndOfNone) {
  std::vector<AdminFacade::TaskP> tasks;
  facade_.getTaskList(tasks);
  ASSERT_EQ(tasks.size(), 12u);
  for (const auto& task : tasks) {
    const TaskSettings settings = facade_.getTaskSettings(task);
    std::size_t index = 0;
// For each row of the class table: if the task has the row's class, the variant must hold the
// row's settings type. Rows of other classes do nothing.
#define INDEX_OF_(Name, Number, S)                                                     \
  if (task->GetTaskClass() == Number) {                                                 \
    EXPECT_TRUE(std::holds_alternative<S>(settings)) << Number;                          \
  }
    BLIFACE_TASK_CLASSES(INDEX_OF_)
#undef INDEX_OF_
    (void)index;
    facade_.setTaskSettings(task, settings);  // what was read is accepted back
  }
  try {
    facade_.getTaskSettings(std::make_shared<ClassNineTask>());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown task class (9)");
  }

  auto ods = std::get<Vigil::Settings::ODSSettings>(facade_.getTaskSettings(Task(TaskClass::ODS)));
  const auto created = facade_.createTask(L"Scan my home", TaskSettings(ods));
  EXPECT_STREQ(created->GetTaskName(), L"Scan my home");
  // The name is taken by the task just created. The manager's own error arrives unchanged and is
  // not turned into a CommandException.
  EXPECT_THROW(facade_.createTask(L"Scan my home", TaskSettings(ods)), BLIface::Error);
  facade_.removeTask(created);
  // Back to the original 12, so the refused creation left nothing behind and the removal took the
  // created task away.
  EXPECT_EQ(product_.model->Tasks().size(), 12u);

  auto product = facade_.getProductSettings();
  // Settings that were just read must be accepted back unaltered.
  facade_.setProductSettings(product);
}

TEST_F(AdminFacadeTest, SchedulesAndRollback) {
  const auto task = Task(TaskClass::Update);
  Vigil::Settings::Schedule::ScheduleSettings schedule;
  EXPECT_TRUE(facade_.getTaskSchedule(task, schedule));
  facade_.setTaskSchedule(task, schedule);
  // A query with both dates at -1 must reach the scheduler as it is, which the recorded query
  // confirms below.
  facade_.scheduleQuery(product_.TaskOf(TaskClass::Update),
                        Vigil::Settings::Schedule::QueryType::Time,
                        Vigil::Statistics::DateInterval(-1, -1));
  const auto queries = product_.bl->Schedules().Queries();
  // Reading and setting the schedule above do not count as queries.
  ASSERT_EQ(queries.size(), 1u);
  EXPECT_EQ(queries[0].BeginDate, -1);
  EXPECT_EQ(queries[0].EndDate, -1);
  EXPECT_EQ(queries[0].TaskId, product_.TaskOf(TaskClass::Update));
  facade_.rollbackBases();

  Standins::Failure refusal;
  refusal.refusal = BLS::CommandError(static_cast<BLIface::Protocol::ErrorType::Type>(3), 5, L"x");
  // Added only now, after both commands have succeeded once, so the same calls are seen to work
  // and then to be refused.
  for (auto command : {C::GetSchedule, C::BasesRollback})
    product_.server.Script().Add(command, refusal);
  try {
    facade_.getTaskSchedule(task, schedule);
    FAIL() << "never false, never true after a refusal";
  } catch (const AdminFacade::CommandException& e) {
    // The type, code and description of the refusal arrive in the exception's text.
    EXPECT_STREQ(e.what(), " Code: 3 Ext.: 5 Desc: x");
  }
  EXPECT_THROW(facade_.rollbackBases(), AdminFacade::CommandException);
}

}  // namespace
}  // namespace Vigil
