// The stand-in product's runs in time: a subscriber at the stand-in event
// manager, the event log of the stand-in event-storage task and the
// statistics task's replies, all over real sockets in a temporary folder.
#include "standins/task_runner.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/full_disk.h"
#include "common_files/testing/temp_folder.h"
#include "configurator_iface/src/ods_settings.h"
#include "event_manager_iface/event_protocol.h"
#include "event_manager_iface/subscribe_client.h"
#include "event_storage/src/client/sync_client.h"
#include "event_storage/src/stored_events.h"
#include "libnet/acceptor.h"
#include "libnet/async_transport.h"
#include "libnet/poll_loop.h"
#include "libnet/sync_transport.h"
#include "bl_iface/bl_commands.h"
#include "common_files/conv.h"
#include "standins/bl_service.h"
#include "standins/event_outlet.h"
#include "standins/quarantine_service.h"
#include "standins/quarantine_store.h"
#include "standins/scanner.h"
#include "standins/statistics_service.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace Standins {
namespace {

using namespace std::chrono_literals;
using Loom::Settings::TaskState;
using Loom::Settings::TaskStateReason;
using TaskClass = BLIface::Task::TaskClass;
namespace ES = Vigil::EventStorage;
namespace St = Vigil::Statistics;

// Waits at most 30 s for `done`; after that the test fails naming `what`.
bool WaitUntil(const std::function<bool()>& done, const std::string& what) {
  CommonFiles::testing::PollUntil(done, what, CommonFiles::testing::kTestWaitLimit, 1ms);
  return true;
}

template <class E>
int Number(const Loom::Settings::enum_value_wrap<E>& value) {
  return static_cast<int>(static_cast<typename E::Type>(value));
}

// One event as a subscriber saw it: TaskStateChanged as "state:<state>/<previous>/<reason>",
// ThreatDetected as "threat:<file>", ObjectSavedToQuarantine as
// "quarantined:5121:<file> of task <detecting task>", ODSTaskError as
// "ods-error:<reason>:<text>", anything else as "other:<id>".
struct Seen {
  Loom::protocol::id_t task_id, runtime_id;
  std::string what;
};

// What a subscriber's connections receive.
class Recorder : public EventManagerIface::Events::Ievent_protocolAsyncHandlers {
 public:
  std::vector<Seen> Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
  }

  void CommandStop(const Responder&) override {}
  void CommandPause(const Responder&) override {}
  void CommandResume(const Responder&) override {}
#define STANDINS_RECORD_(id, name, suffix, payload)                                       \
  void Event##suffix(Loom::protocol::id_t, Loom::protocol::id_t task,                     \
                     Loom::protocol::id_t run, const payload& data) override {            \
    Record(task, run, Describe(id, data));                                                \
  }
  HALVGARD_EVENT_TABLE(STANDINS_RECORD_)
#undef STANDINS_RECORD_
  void OnError(const Loom::protocol::Error&) override {}

 private:
  template <class Payload>
  static std::string Describe(int id, const Payload& data) {
    if constexpr (std::is_same_v<Payload, Loom::Events::Settings::TaskStateEventData>) {
      return "state:" + std::to_string(Number(data.TaskState)) + "/" +
             std::to_string(Number(data.PrevTaskState)) + "/" +
             std::to_string(Number(data.TaskStateReason));
    } else if constexpr (std::is_same_v<Payload, Vigil::Events::ThreatDetectedEventData>) {
      return "threat:" + std::string(data.ObjectName.begin(), data.ObjectName.end());
    } else if constexpr (std::is_same_v<Payload, Vigil::Quarantine::Server::Events::AddObject>) {
      return "quarantined:" + std::to_string(id) + ":" +
             std::string(data.FileName.begin(), data.FileName.end()) + " of task " +
             std::to_string(data.TaskID);
    } else if constexpr (std::is_same_v<Payload, Vigil::Events::ODSTaskErrorEventData>) {
      return "ods-error:" + std::to_string(Number(data.Error)) + ":" +
             std::string(data.Info.begin(), data.Info.end());
    } else {
      return "other:" + std::to_string(id);
    }
  }
  void Record(Loom::protocol::id_t task, Loom::protocol::id_t run, std::string what) {
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(Seen{task, run, std::move(what)});
  }

  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
};

// A subscriber's socket with its own poll loop; the loop holds the recorder
// only, so the subscriber ends on its owner's thread.
class Subscriber {
 public:
  explicit Subscriber(const std::string& path) : path_(path) {
    auto listener = std::make_shared<Net::LocalSocket>();
    listening_ = listener->Listen(Net::Net_addr<1>(path), 5) == 0;
    if (!listening_) return;
    acceptor_ = std::make_unique<Net::Acceptor<Net::LocalSocket>>(
        listener, manager_,
        [recorder = recorder_](std::shared_ptr<Net::LocalSocket> socket,
                               std::weak_ptr<Net::IPoller> poller) {
          EventManagerIface::Events::event_protocol<Loom::protocol::AsyncServer>::Start(
              Net::CreateAsyncServerTransport(socket, poller), recorder);
        });
    loop_ = std::thread([manager = manager_] { manager->Start(false); });
  }
  ~Subscriber() {
    if (loop_.joinable()) {
      manager_->Stop();
      loop_.join();
    }
  }

  bool listening() const { return listening_; }
  const std::string& path() const { return path_; }
  std::vector<Seen> Events() const { return recorder_->Events(); }
  std::vector<std::string> What() const {
    std::vector<std::string> out;
    for (const Seen& seen : Events()) out.push_back(seen.what);
    return out;
  }

 private:
  std::string path_;
  bool listening_ = false;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  std::shared_ptr<Net::Manager> manager_ = std::make_shared<Net::Manager>();
  std::unique_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  std::thread loop_;
};

std::string State(TaskState::Type state, TaskState::Type previous, TaskStateReason::Type reason) {
  return "state:" + std::to_string(state) + "/" + std::to_string(previous) + "/" +
         std::to_string(reason);
}
const std::string kStarted = State(TaskState::Started, TaskState::Starting, TaskStateReason::User);
const std::string kCompleted =
    State(TaskState::Stopped, TaskState::Started, TaskStateReason::Completion);

class TaskRunnerTest : public ::testing::Test {
 protected:
  TaskRunnerTest() { events->SetDelivery(Delivery()); }

  // An on-demand area of `files` files; the file "threat" holds the marker.
  std::string MakeArea(int files, bool with_threat) {
    const std::string area = folder / "area";
    std::filesystem::create_directories(area + "/sub");
    for (int i = 0; i < files; ++i)
      std::ofstream(area + "/sub/f" + std::to_string(100 + i)) << "clean " << i;
    if (with_threat) std::ofstream(area + "/threat") << "xx" << kTestThreatMarker << "yy";
    Vigil::Settings::ODSSettings settings;
    settings.ScanScope.push_back(std::make_shared<Vigil::Settings::ODSSettings::ScanArea>(
        Vigil::Settings::ODSSettings::AreaPath(std::wstring(area.begin(), area.end()))));
    EXPECT_EQ(model->SetSettings(ods, settings).Type, BLIface::Protocol::ErrorType::Success);
    return area;
  }

  // A subscriber at the event manager with this filter.
  std::unique_ptr<Subscriber> Subscribe(const std::string& name, std::vector<long long> tasks,
                                        std::vector<int> types) {
    auto subscriber = std::make_unique<Subscriber>(folder / name);
    EXPECT_TRUE(subscriber->listening()) << "listening at " << name;
    if (!subscriber->listening()) return nullptr;
    EventManagerIface::SyncSubscribeClientNotPersistant<
        EventManagerIface::Events::subscribe_protocol<Loom::protocol::SyncClient>>
        client(Net::CreateSyncClientTransport(Net::Net_addr<1>(folder / "bl"), -1),
               subscriber->path(), FirstTaskOfClass(*model, TaskClass::EventManager));
    client.AddSubscription<int>(tasks, types);
    return subscriber;
  }

  unsigned long long StartRun(unsigned long long id) {
    unsigned long long runtime_id = 0;
    EXPECT_EQ(model->Start(id, runtime_id).Type, BLIface::Protocol::ErrorType::Success);
    return runtime_id;
  }
  int Progress(unsigned long long runtime_id) {
    int percent = -1;
    model->Progress(runtime_id, percent);
    return percent;
  }
  bool Ended(unsigned long long runtime_id) {
    const auto report = model->Report(runtime_id);
    return report && report->state == TaskState::Stopped;
  }
  St::AVTasksStatisticsByTaskId RunStatistics(unsigned long long runtime_id) {
    St::StatisticsProtocol<Loom::protocol::SyncClient> client(
        FirstTaskOfClass(*model, TaskClass::Statistics), 0,
        Net::CreateSyncClientTransport(Net::Net_addr<1>(folder / "bl"), -1));
    St::AVTasksStatisticsByTaskId reply;
    client->GetTasksStatisticsByRuntimeTaskId(St::RuntimeTaskId(runtime_id), reply);
    return reply;
  }
  // The event types of the log, in insertion order.
  // The answer of the business-logic service to a ScanFile request.
  Vigil::Settings::ScanResult ScanOnRequest(const Vigil::Settings::ScanRequest& request) {
    Vigil::Settings::ScanResult result;
    BLIface::BLTaskCommandsSync(0, 0,
                                std::make_shared<Loom::protocol::SyncClient>(
                                    Net::CreateSyncClientTransport(Net::Net_addr<1>(folder / "bl"), -1)))
        .ScanFile(request, result);
    return result;
  }
  std::vector<int> Logged() {
    struct Types : ES::IObjectNotifier {
      void Receive(ES::ID_t type, ES::ID_t, const ES::BinaryBuffer_t&) override {
        types.push_back(type);
      }
      std::vector<int> types;
    } rows;
    storage->Database().Extract(rows, L"", 0, 1000);
    return rows.types;
  }

  CommonFiles::testing::TempFolder folder;
  std::shared_ptr<ProductModel> model = std::make_shared<ProductModel>();
  const unsigned long long ods = FirstTaskOfClass(*model, TaskClass::ODS);
  const unsigned long long update = FirstTaskOfClass(*model, TaskClass::Update);
  const unsigned long long oas = FirstTaskOfClass(*model, TaskClass::OAS);
  std::shared_ptr<EventManagerService> events = StartEventManager(*model);
  std::shared_ptr<EventStorageService> storage =
      MakeEventStorageService(*model, folder / "events.db");
  std::shared_ptr<StatisticsService> statistics = StartStatistics(model);
  std::shared_ptr<BLService> bl = std::make_shared<BLService>(model);
  StandinServer server{folder / "bl", {bl, events, storage, statistics}};
  // Declared last: its workers end first.
  std::shared_ptr<TaskRunner> runner =
      TaskRunner::Attach(model, {events, storage, nullptr}, Pace{std::chrono::milliseconds(2)});

  // A run's last change may still be on its way to the log and the
  // subscribers when the test has seen the run end.
  ~TaskRunnerTest() override { runner->Close(); }
};

// A scan walks its area to the end: progress grows, the threat file raises
// its event, the run ends Stopped with Completion for the subscribers, the
// log, the history and the statistics task.
TEST_F(TaskRunnerTest, AScanWalksItsAreaToCompletion) {
  const std::string area = MakeArea(30, true);
  auto all = Subscribe("all.sock", {static_cast<long long>(ods)}, {});
  auto threats = Subscribe("threats.sock", {}, {3});
  ASSERT_TRUE(all && threats);

  const unsigned long long run = StartRun(ods);
  std::vector<int> seen;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const int percent = Progress(run);
        if (percent >= 0 && (seen.empty() || seen.back() != percent)) seen.push_back(percent);
        return Ended(run);
      },
      "the scan's end"));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << testing::PrintToString(seen);
  EXPECT_GE(seen.size(), 3u) << "progress moves in steps: " << testing::PrintToString(seen);

  const std::vector<std::string> expected = {kStarted, "threat:" + area + "/threat", kCompleted};
  ASSERT_TRUE(WaitUntil([&] { return all->Events().size() >= 3 && threats->Events().size() >= 1; },
                        "the run's events at both subscribers"));
  EXPECT_EQ(all->What(), expected);
  for (const Seen& event : all->Events()) {
    EXPECT_EQ(event.task_id, ods) << event.what;
    EXPECT_EQ(event.runtime_id, run) << event.what;
  }
  EXPECT_EQ(threats->What(), std::vector<std::string>{expected[1]}) << "its filter names type 3";
  EXPECT_EQ(Logged(), (std::vector<int>{6146, 3, 6146}));

  const auto report = model->Report(run);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->reason, TaskStateReason::Completion);
  EXPECT_EQ(report->counters.scanned, 31u);
  EXPECT_EQ(report->counters.threats, 1u);
  const auto statistics_reply = RunStatistics(run);
  EXPECT_EQ(Number(statistics_reply.TaskState), TaskState::Stopped);
  EXPECT_EQ(Number(statistics_reply.TaskStateReason), TaskStateReason::Completion);
  BLS::HistoryTaskDescription history;
  ASSERT_EQ(model->History(ods, history).Type, BLIface::Protocol::ErrorType::Success);
  EXPECT_EQ(history.Run.StateReason, TaskStateReason::Completion);
}

// Runs of the two working classes end by themselves; an area that does not
// exist is one object in error; a scan without areas ends at once.
TEST_F(TaskRunnerTest, EachWorkingClassEndsWithCompletion) {
  struct Case {
    const char* name;
    std::function<unsigned long long()> prepare;  // the task to start
    unsigned long long scanned, errors;
  } const cases[] = {
      {"update", [&] { return update; }, 0, 0},
      {"scan without areas", [&] { return ods; }, 0, 0},
      {"missing area",
       [&] {
         Vigil::Settings::ODSSettings settings;
         settings.ScanScope.push_back(std::make_shared<Vigil::Settings::ODSSettings::ScanArea>(
             Vigil::Settings::ODSSettings::AreaPath(L"/no/such/halvgard/area")));
         model->SetSettings(ods, settings);
         return ods;
       },
       1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned long long run = StartRun(c.prepare());
    ASSERT_TRUE(WaitUntil([&] { return Ended(run); }, "the run's end"));
    const auto report = model->Report(run);
    EXPECT_EQ(report->reason, TaskStateReason::Completion);
    EXPECT_EQ(report->counters.scanned, c.scanned);
    EXPECT_EQ(report->counters.errors, c.errors);
    const auto reply = RunStatistics(run);
    EXPECT_EQ(Number(reply.TaskStateReason), TaskStateReason::Completion);
  }
}

// Suspend parks the worker: nothing moves until Resume, then the run goes on
// to its end. Each change reaches the subscriber.
TEST_F(TaskRunnerTest, SuspendHoldsAndResumeGoesOn) {
  MakeArea(60, false);
  auto all = Subscribe("all.sock", {}, {});
  ASSERT_TRUE(all);
  runner->SetPace(Pace{std::chrono::milliseconds(5)});
  const unsigned long long run = StartRun(ods);
  ASSERT_TRUE(WaitUntil([&] { return Progress(run) > 0; }, "some progress"));
  ASSERT_EQ(model->Suspend(run).Type, BLIface::Protocol::ErrorType::Success);
  ASSERT_TRUE(WaitUntil([&] { return runner->Parked(run); }, "the worker to park"));
  const int held = Progress(run);
  EXPECT_LT(held, 100);
  EXPECT_TRUE(runner->Parked(run));
  EXPECT_EQ(Progress(run), held) << "a parked worker moves nothing";

  ASSERT_EQ(model->Resume(run).Type, BLIface::Protocol::ErrorType::Success);
  runner->SetPace(Pace());
  ASSERT_TRUE(WaitUntil([&] { return Ended(run); }, "the resumed run's end"));
  EXPECT_EQ(model->Report(run)->counters.scanned, 60u);
  ASSERT_TRUE(WaitUntil([&] { return all->Events().size() >= 4; }, "four state changes"));
  EXPECT_EQ(all->What(),
            (std::vector<std::string>{
                kStarted, State(TaskState::Suspended, TaskState::Started, TaskStateReason::User),
                State(TaskState::Started, TaskState::Suspended, TaskStateReason::User),
                kCompleted}));
}

// Stop ends a run at once with the user's reason, whatever its class; the
// statistics task and the log say so, and the worker adds nothing after it.
TEST_F(TaskRunnerTest, StopEndsTheRunWithTheUsersReason) {
  MakeArea(200, false);
  runner->SetPace(Pace{std::chrono::milliseconds(20)});
  for (const unsigned long long task : {ods, update, oas}) {
    SCOPED_TRACE(task);
    auto subscriber = Subscribe("s" + std::to_string(task) + ".sock",
                                {static_cast<long long>(task)}, {});
    ASSERT_TRUE(subscriber);
    const unsigned long long run = StartRun(task);
    ASSERT_EQ(model->Stop(run).Type, BLIface::Protocol::ErrorType::Success);
    EXPECT_TRUE(Ended(run));
    EXPECT_EQ(model->Report(run)->reason, TaskStateReason::User);
    const auto reply = RunStatistics(run);
    EXPECT_EQ(Number(reply.TaskState), TaskState::Stopped);
    EXPECT_EQ(Number(reply.TaskStateReason), TaskStateReason::User);
    const std::vector<std::string> expected = {
        kStarted, State(TaskState::Stopped, TaskState::Started, TaskStateReason::User)};
    ASSERT_TRUE(WaitUntil([&] { return subscriber->Events().size() >= 2; }, "start and stop"));
    EXPECT_EQ(subscriber->What(), expected);
  }
  EXPECT_EQ(Logged(), (std::vector<int>{6146, 6146, 6146, 6146, 6146, 6146}));
}

// A reply the test sets wins over the run's own report.
TEST_F(TaskRunnerTest, AScriptedStatisticsReplyWins) {
  const unsigned long long run = StartRun(update);
  ASSERT_TRUE(WaitUntil([&] { return Ended(run); }, "the update's end"));
  StatisticsService::Replies replies = statistics->Get();
  replies.run.TaskState = TaskState::Stopping;
  statistics->Set(replies);
  EXPECT_EQ(Number(RunStatistics(run).TaskState), TaskState::Stopping);
}


// A full disk: the scan still reports its threat, but the log cannot take
// it. Each event the log missed is followed by the scan's task error event
// saying so, and the log answers every count and extraction with
// LogIncomplete, after the restart too, until it is rotated.
TEST_F(TaskRunnerTest, EventsTheLogCannotStoreAreSaidAndMarkTheLogIncomplete) {
  const std::string area = MakeArea(2, true);
  auto all = Subscribe("all.sock", {static_cast<long long>(ods)}, {});
  ASSERT_TRUE(all);
  {
    CommonFiles::testing::FullDisk full;
    const unsigned long long run = StartRun(ods);
    ASSERT_TRUE(WaitUntil([&] { return Ended(run); }, "the scan's end"));
    EXPECT_EQ(model->Report(run)->counters.threats, 1u);
    ASSERT_TRUE(WaitUntil([&] { return all->Events().size() >= 6; }, "six events"));
  }
  const std::vector<std::string> seen = all->What();
  ASSERT_EQ(seen.size(), 6u);
  const std::string error = "ods-error:0:The event ";
  EXPECT_EQ(seen[0], kStarted);
  EXPECT_EQ(seen[1].rfind(error + "6146 was not stored in the event log: ", 0), 0u) << seen[1];
  EXPECT_EQ(seen[2], "threat:" + area + "/threat");
  EXPECT_EQ(seen[3].rfind(error + "3 was not stored in the event log: ", 0), 0u) << seen[3];
  EXPECT_EQ(seen[4], kCompleted);
  EXPECT_EQ(seen[5].rfind(error + "6146 was not stored", 0), 0u) << seen[5];
  EXPECT_TRUE(Logged().empty());
  EXPECT_TRUE(storage->Incomplete());
  EXPECT_TRUE(std::filesystem::exists(folder / "events.db.incomplete"));

  ES::Client::SyncClient client(FirstTaskOfClass(*model, TaskClass::EventStorage), 0,
                                Net::CreateSyncClientTransport(Net::Net_addr<1>(folder / "bl"), -1));
  const auto code = [&](const std::function<void()>& read) {
    try {
      read();
      return static_cast<int>(ES::ErrorType::Success);
    } catch (const ES::Exception& e) {
      return static_cast<int>(e.Code());
    }
  };
  struct Rows : ES::IObjectNotifier {
    void Receive(ES::ID_t, ES::ID_t, const ES::BinaryBuffer_t&) override {}
  } rows;
  EXPECT_EQ(code([&] { client.Count(L""); }), ES::ErrorType::LogIncomplete);
  EXPECT_EQ(code([&] { client.Extract(L"", 0, 10, rows); }), ES::ErrorType::LogIncomplete);
  EXPECT_EQ(code([&] { client.Remove(L""); }), ES::ErrorType::Success)
      << "a removal reads nothing";
  EXPECT_TRUE(EventStorageService(folder / "events.db", 1).Incomplete()) << "kept over a restart";

  client.Rotate();
  EXPECT_EQ(code([&] { client.Count(L""); }), ES::ErrorType::Success);
  EXPECT_FALSE(storage->Incomplete());
  EXPECT_FALSE(std::filesystem::exists(folder / "events.db.incomplete"));
}

// A scan on request raises what a run raises for what it finds, under the
// scans on request's own task (0), and the quarantine's events under the
// quarantine's: a subscriber hears them in the order of the walk, and the
// log keeps every one of them as a warning.
TEST_F(TaskRunnerTest, AScanOnRequestRaisesItsDetectionsAndWhatItMoved) {
  const std::string area = MakeArea(2, true);
  std::ofstream(area + "/second") << kTestThreatMarker;
  const unsigned long long quarantine = FirstTaskOfClass(*model, TaskClass::Quarantine);
  bl->Scans().SetOutlets({std::make_shared<QuarantineStore>(folder / "q.db", folder / "q"), nullptr,
                          std::make_shared<const EventOutlet>(events, storage),
                          TaskOrigin(*model, TaskClass::Quarantine)});
  auto all = Subscribe("all.sock", {}, {});
  ASSERT_TRUE(all);
  auto threats_only = Subscribe("threats.sock", {0}, {3});
  ASSERT_TRUE(threats_only);

  const Vigil::Settings::ScanResult result = ScanOnRequest(
      Vigil::Settings::ScanRequest({area}, Vigil::Settings::ODS::Action::Quarantine));
  EXPECT_TRUE(result.Error.IsOk()) << CommonFiles::conv::ConvertWString()(result.Error.Description);
  EXPECT_EQ(result.Statistics.ThreatsFound, 2u);
  EXPECT_EQ(result.Statistics.MovedToQuarantine, 2u);

  ASSERT_TRUE(WaitUntil([&] { return all->Events().size() >= 4 && threats_only->Events().size() >= 2; },
                        "the scan's events"));
  const std::vector<std::string> expected = {
      "threat:" + area + "/second", "quarantined:5121:" + area + "/second of task 0",
      "threat:" + area + "/threat", "quarantined:5121:" + area + "/threat of task 0"};
  EXPECT_EQ(all->What(), expected);
  for (const Seen& seen : all->Events()) {
    const bool detection = seen.what.rfind("threat:", 0) == 0;
    EXPECT_EQ(seen.task_id, detection ? 0u : quarantine) << seen.what;
    EXPECT_EQ(seen.runtime_id, 0u) << seen.what;
  }
  EXPECT_EQ(threats_only->What(), (std::vector<std::string>{expected[0], expected[2]}));

  EXPECT_EQ(Logged(), (std::vector<int>{3, 5121, 3, 5121}));
  EXPECT_EQ(storage->Database().Count(L"(Severity == i'2')"), 4u) << "kept as warnings";
  EXPECT_EQ(storage->Database().Count(L"((TaskId == i'0') and (TaskName == s'Scan on request'))"),
            2u);
  EXPECT_FALSE(storage->Incomplete());
}

// A scan on request over a full disk: the scan is done and its threat
// reported, but the log misses its event and says so, and the answer is a
// failure that says the log is incomplete beside the counters.
TEST_F(TaskRunnerTest, AScanOnRequestWhoseEventsAreNotStoredSaysSo) {
  const std::string area = MakeArea(1, true);
  bl->Scans().SetOutlets({nullptr, nullptr, std::make_shared<const EventOutlet>(events, storage), {}});
  auto all = Subscribe("all.sock", {}, {});
  ASSERT_TRUE(all);
  Vigil::Settings::ScanResult result;
  {
    CommonFiles::testing::FullDisk full;
    result = ScanOnRequest(Vigil::Settings::ScanRequest({area}));
  }
  EXPECT_EQ(static_cast<int>(result.Error.Type), kEventsNotStored);
  EXPECT_EQ(result.Error.ExtendedCode, ES::ErrorType::LogIncomplete);
  const std::string description = CommonFiles::conv::ConvertWString()(result.Error.Description);
  EXPECT_EQ(description.rfind("The scan is done (objects scanned: 2, threats found: 1, moved to "
                              "quarantine: 0, removed: 0), but the event log is incomplete: 1 of "
                              "its events was not stored in it: ",
                              0),
            0u)
      << description;
  EXPECT_EQ(result.Statistics.ThreatsFound, 1u);
  EXPECT_TRUE(storage->Incomplete());
  EXPECT_TRUE(Logged().empty());
  ASSERT_TRUE(WaitUntil([&] { return all->Events().size() >= 2; }, "the threat and the error"));
  const std::vector<std::string> seen = all->What();
  EXPECT_EQ(seen[0], "threat:" + area + "/threat");
  EXPECT_EQ(seen[1].rfind("ods-error:0:The event 3 was not stored in the event log: ", 0), 0u)
      << seen[1];
}

// Every event a scan on request raises that the log cannot store is
// followed by the scan's task error event, the quarantine's own too (they
// are raised under the quarantine task, which has no such event), and the
// reason is a person's: the log's file and what the database said.
TEST_F(TaskRunnerTest, EveryEventOfAScanTheLogCannotStoreIsSaid) {
  const std::string area = MakeArea(0, true);
  auto store = std::make_shared<QuarantineStore>(folder / "quarantine.db", folder / "quarantine");
  bl->Scans().SetOutlets({store, nullptr, std::make_shared<const EventOutlet>(events, storage),
                          TaskOrigin(*model, TaskClass::Quarantine)});
  auto all = Subscribe("all.sock", {}, {});
  ASSERT_TRUE(all);
  Vigil::Settings::ScanResult result;
  {
    CommonFiles::testing::FullDisk full;
    result = ScanOnRequest(
        Vigil::Settings::ScanRequest({area}, Vigil::Settings::ODS::Action::Quarantine));
  }
  EXPECT_EQ(result.Statistics.NotCuredObjects, 1u) << "the store could not take it either";
  ASSERT_TRUE(WaitUntil([&] { return all->Events().size() >= 4; }, "two events, two errors"));
  const std::vector<std::string> seen = all->What();
  ASSERT_EQ(seen.size(), 4u);
  const std::string reason = " was not stored in the event log: " + (folder / "events.db") + ": ";
  EXPECT_EQ(seen[0], "threat:" + area + "/threat");
  EXPECT_EQ(seen[1].rfind("ods-error:0:The event 3" + reason, 0), 0u) << seen[1];
  EXPECT_EQ(seen[2], "other:5129");
  EXPECT_EQ(seen[3].rfind("ods-error:0:The event 5129" + reason, 0), 0u) << seen[3];
  const std::string said = CommonFiles::conv::ConvertWString()(result.Error.Description);
  for (const std::string& text : {seen[1], seen[3], said})
    for (const char* inner : {".cpp", "occured at", "Backtrace", "Exception()"})
      EXPECT_EQ(text.find(inner), std::string::npos) << text;
}

}  // namespace
}  // namespace Standins
