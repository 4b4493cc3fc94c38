// The settings-manager and task-manager proxies against the stand-in product
// on a real local socket in a temporary folder.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bl_iface/settings_manager_proxy.h"
#include "bl_iface/task_manager_proxy.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/sync_transport.h"
#include "standins/bl_service.h"
#include "standins/standin_server.h"

namespace BLIface::Proxy {
namespace {

using Loom::Settings::TaskState;
using Protocol::ErrorType;
using Standins::Failure;
namespace C = Commands;

constexpr long long kNow = 1700000000;

class ProxySocketTest : public ::testing::Test {
 protected:
  ProxySocketTest()
      : model(std::make_shared<Standins::ProductModel>([] { return kNow; })),
        server(folder / "bl", {std::make_shared<Standins::BLService>(model)}) {
    Connect();
  }

  // A fresh connection, for after one the stand-in has closed.
  void Connect() {
    client = CreateBLSyncClient(Net::CreateSyncClientTransport(Net::Net_addr<1>(folder / "bl"), -1));
    settings = std::make_unique<SettingsManagerSync>(client);
    tasks = std::make_unique<TaskManagerSync>(client);
  }

  void Script(Loom::protocol::id_t command, Failure failure, unsigned times = 1) {
    server.Script().Add(command, failure, times);
  }
  static Failure Refuse(int type, const wchar_t* message = L"refused") {
    Failure f;
    f.kind = Failure::Refuse;
    f.refusal = Settings::CommandError(static_cast<ErrorType::Type>(type), message);
    return f;
  }
  static Failure Status(Loom::protocol::Error::type_t status) {
    Failure f;
    f.kind = Failure::Status;
    f.status = status;
    return f;
  }
  static Failure Close() {
    Failure f;
    f.kind = Failure::Close;
    return f;
  }

  // "reason:description" of the BLIface::Error `call` raises, "ok" otherwise.
  template <class Call>
  static std::string Outcome(Call call) {
    try {
      call();
    } catch (const Error& e) {
      return std::to_string(e.Reason()) + ":" + e.Description();
    }
    return "ok";
  }

  CommonFiles::testing::TempFolder folder;
  std::shared_ptr<Standins::ProductModel> model;
  Standins::StandinServer server;
  BLSyncClientP client;
  std::unique_ptr<SettingsManagerSync> settings;
  std::unique_ptr<TaskManagerSync> tasks;
};

TEST_F(ProxySocketTest, TaskListAndLookup) {
  std::vector<TaskP> list = {nullptr, nullptr};
  settings->GetTaskList(list);
  ASSERT_EQ(list.size(), 2u + 12u);  // appended behind what was there
  EXPECT_EQ(list[2]->GetTaskClass(), Task::TaskClass::EventManager);
  EXPECT_STREQ(list[4]->GetTaskName(), L"ODS");

  const TaskP ods = settings->GetTask(list[4]->GetPersistentTaskId());
  EXPECT_EQ(ods->GetTaskClass(), Task::TaskClass::ODS);
  EXPECT_EQ(Outcome([&] { settings->GetTask(Task::TaskID(999)); }), "3:");
  EXPECT_EQ(Outcome([&] { settings->GetTask(Task::TaskID()); }), "3:");

  // Renaming leaves the object's name; a new lookup shows it.
  settings->SetTaskName(ods, L"Scan");
  EXPECT_STREQ(ods->GetTaskName(), L"ODS");
  EXPECT_STREQ(settings->GetTask(ods->GetPersistentTaskId())->GetTaskName(), L"Scan");
  EXPECT_EQ(Outcome([&] { settings->SetTaskName(ods, L"Update"); }), "9:task name exists");

  struct NoResult : ITaskSettingsResult {
  } none;
  EXPECT_EQ(Outcome([&] { settings->GetTaskSettings(ods, none); }), "999:");
}

TEST_F(ProxySocketTest, PerClassSettingsCreateGetSetDelete) {
  Vigil::Settings::QuarantineSettings quarantine;
  quarantine = Vigil::Settings::QuarantineSettings();
  const TaskP created = settings->CreateQuarantineTask(L"Second quarantine", quarantine);
  EXPECT_EQ(created->GetTaskClass(), Task::TaskClass::Quarantine);
  EXPECT_STREQ(created->GetTaskName(), L"Second quarantine");
  EXPECT_EQ(Outcome([&] { settings->CreateQuarantineTask(L"Second quarantine", quarantine); }),
            "9:task name exists");

  Loom::Settings::UpdateSettings update;
  update.CommonSettings.PreferredCountry = L"nz";
  const TaskP update_task = settings->GetTask(Task::TaskID(2));
  settings->SetUpdateTaskSettings(update_task, update);
  Loom::Settings::UpdateSettings read;
  settings->GetUpdateTaskSettings(update_task, read);
  EXPECT_EQ(read, update);

  // The service, not the proxy, decides about a task of another class; a
  // failed get leaves the caller's settings.
  EXPECT_EQ(Outcome([&] { settings->GetUpdateTaskSettings(created, read); }),
            "3:no such task of this class");
  EXPECT_EQ(read, update);

  ConfiguratorIface::Settings::ProductSettings product;
  product.TraceFolder = L"/var/log/trace";
  settings->SetProductSettings(product);
  ConfiguratorIface::Settings::ProductSettings product_read;
  settings->GetProductSettings(product_read);
  EXPECT_EQ(product_read, product);

  settings->DeleteTask(created);
  EXPECT_EQ(Outcome([&] { settings->GetTask(created->GetPersistentTaskId()); }), "3:");
}

TEST_F(ProxySocketTest, RunOfATask) {
  const TaskP ods = settings->GetTask(Task::TaskID(3));
  // Never run: no runtime identifier (asked each time), state from nowhere.
  EXPECT_TRUE(ods->GetRuntimeTaskId().IsNull());
  EXPECT_EQ(ods->GetCurrentTaskState(), TaskState::Stopped);
  EXPECT_EQ(ods->GetTaskStartTime(), 0);
  EXPECT_EQ(Outcome([&] { ods->GetTaskProgressPercent(); }), "6:");
  EXPECT_EQ(Outcome([&] { tasks->StopTask(ods); }), "6:no such run");  // sent with the null id

  // Started elsewhere: the next lookup finds the run.
  const TaskP other = settings->GetTask(Task::TaskID(3));
  tasks->StartTask(other);
  const Task::TaskID run = other->GetRuntimeTaskId();
  EXPECT_FALSE(run.IsNull());
  EXPECT_EQ(ods->GetRuntimeTaskId(), run);
  EXPECT_EQ(Outcome([&] { tasks->StartTask(ods); }), "5:already running");

  EXPECT_EQ(ods->GetCurrentTaskState(), TaskState::Started);
  EXPECT_EQ(ods->GetTaskStartTime(), kNow);
  EXPECT_EQ(ods->GetTaskProgressPercent(), 10);
  tasks->SuspendTask(ods);
  EXPECT_EQ(ods->GetCurrentTaskState(), TaskState::Suspended);
  EXPECT_EQ(ods->GetPreviousTaskState(), TaskState::Started);
  EXPECT_EQ(ods->GetTaskProgressPercent(), 10);  // no progress while suspended
  tasks->ResumeTask(ods);

  std::vector<TaskP> running = {nullptr};
  tasks->GetTaskList(running);
  ASSERT_EQ(running.size(), 2u);
  EXPECT_EQ(running[1]->GetRuntimeTaskId(), run);
  EXPECT_STREQ(running[1]->GetTaskName(), L"ODS");

  // Runs to the end; the history then answers, and the old run identifier is kept.
  model->SetProgressStep(50);
  EXPECT_EQ(ods->GetTaskProgressPercent(), 60);
  EXPECT_EQ(ods->GetTaskProgressPercent(), 100);
  EXPECT_EQ(ods->GetRuntimeTaskId(), run);
  EXPECT_EQ(ods->GetCurrentTaskState(), TaskState::Stopped);
  EXPECT_EQ(ods->GetPreviousTaskState(), TaskState::Stopped);
  EXPECT_EQ(ods->GetTaskStartTime(), kNow);
  EXPECT_EQ(Outcome([&] { ods->GetTaskProgressPercent(); }), "6:no such run");
  Settings::HistoryTaskDescription history;
  tasks->GetTaskHistoricalData(Task::TaskID(3), history);
  EXPECT_EQ(history.Run.StateReason, Loom::Settings::TaskStateReason::Completion);

  // A new start replaces the cached identifier.
  tasks->StartTask(ods);
  EXPECT_NE(ods->GetRuntimeTaskId(), run);
  tasks->StopTask(ods);
}

// Every refusal, status and closed connection, through real answers.
TEST_F(ProxySocketTest, FailuresBecomeOneError) {
  struct Case {
    const char* name;
    Failure failure;
    std::string outcome;
  } const cases[] = {
      {"refused 3", Refuse(3), "4:refused"},
      {"refused 4", Refuse(4), "3:refused"},
      {"refused 0", Refuse(0, L""), "0:"},
      {"refused 10", Refuse(10, L"update first"), "10:update first"},
      {"status 5", Status(Loom::protocol::Error::ProcessingError), "1:"},
      {"closed", Close(), "1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script(C::Get_Task_List, c.failure);
    EXPECT_EQ(Outcome([&] { settings->GetTask(Task::TaskID(1)); }), c.outcome);
    Script(C::CreateTaskId(Task::TaskClass::ODS), c.failure);
    if (c.failure.kind == Failure::Close) Connect();
    EXPECT_EQ(Outcome([&] { settings->CreateODSTask(L"x", Vigil::Settings::ODSSettings()); }),
              c.outcome);
    if (c.failure.kind == Failure::Close) Connect();
  }
}

// A dropped connection is no answer about the task: the state and start-time
// reads report it instead of falling back to "Stopped". Refusals still fall back.
TEST_F(ProxySocketTest, StateReadsLetTransportFailuresThrough) {
  const TaskP update = settings->GetTask(Task::TaskID(2));
  tasks->StartTask(update);
  tasks->StopTask(update);  // leaves a history: Stopped

  Script(C::Get_Runtime_Task, Close());
  EXPECT_EQ(Outcome([&] { update->GetCurrentTaskState(); }), "1:");
  Connect();
  const TaskP again = settings->GetTask(Task::TaskID(2));
  Script(C::Get_Historical_Task_Info, Status(Loom::protocol::Error::Timeout));
  EXPECT_EQ(Outcome([&] { again->GetTaskStartTime(); }), "1:");
  Script(C::Get_Runtime_Task, Refuse(2));
  Script(C::Get_Historical_Task_Info, Refuse(2));
  EXPECT_EQ(again->GetPreviousTaskState(), TaskState::Stopped);
  EXPECT_EQ(again->GetTaskStartTime(), kNow);  // the history, unrefused this time

  // A failed lookup before Stop_Task: nothing is sent, the run goes on.
  const TaskP ods = settings->GetTask(Task::TaskID(3));
  const TaskP ods_elsewhere = settings->GetTask(Task::TaskID(3));
  tasks->StartTask(ods_elsewhere);
  Script(C::Get_Runtime_Task, Status(Loom::protocol::Error::ProcessingError));
  EXPECT_EQ(Outcome([&] { tasks->StopTask(ods); }), "1:");
  EXPECT_EQ(ods_elsewhere->GetCurrentTaskState(), TaskState::Started);
}

// Two threads reading one task object (the desktop client does): the cached
// run identifier is looked up and read under its own lock.
TEST_F(ProxySocketTest, TaskObjectSharedByTwoThreads) {
  const TaskP ods = settings->GetTask(Task::TaskID(3));
  const TaskP starter = settings->GetTask(Task::TaskID(3));
  tasks->StartTask(starter);
  const Task::TaskID run = starter->GetRuntimeTaskId();
  auto read = [&] {
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(ods->GetRuntimeTaskId(), run);
      EXPECT_EQ(ods->GetCurrentTaskState(), TaskState::Started);
    }
  };
  std::thread first(read), second(read);
  first.join();
  second.join();
}

}  // namespace
}  // namespace BLIface::Proxy
