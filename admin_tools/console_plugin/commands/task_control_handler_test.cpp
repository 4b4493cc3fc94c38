// start-task, stop-task, suspend-task and resume-task from the command line,
// in process, against the stand-in product over its local socket (start-task
// with its listener subscribed at the stand-in's event manager): the state
// table, the look-ups, a run driven through its states by the stand-in's own
// model, and start-task's progress display.
#include "admin_tools/console_plugin/commands/task_control_handler.h"

#include <signal.h>

#include <chrono>
#include <clocale>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/events/framework_events.h"
#include "admin_tools/console_plugin/testing/task_product.h"
#include "bl_iface/bl_commands.h"
#include "standins/event_manager.h"

namespace task_control_handler_test {
namespace {

namespace C = BLIface::Commands;
namespace BLS = BLIface::Settings;
using BLIface::Task::TaskClass;
using TS = Loom::Settings::TaskState;
using TSR = Loom::Settings::TaskStateReason;

// The runtime identifier the service gives a run that start-task starts.
constexpr long long kNewRun = 88;

constexpr TS::Type kAllStates[] = {TS::Unknown,   TS::Stopped,  TS::Stopping, TS::Started,
                                   TS::Starting,  TS::Suspended, TS::Suspending, TS::Resumed,
                                   TS::Resuming,  TS::Failed};

// What a command does with a task in one state: the line on standard error
// and the status; no line means the request is sent.
struct Outcome {
  const char* message;
  int status;
};
constexpr Outcome kSent{nullptr, 0};

struct CommandRows {
  const char* option;
  Loom::protocol::id_t request;
  std::vector<std::pair<TS::Type, Outcome>> named;  // the states the command tells apart
  Outcome otherwise;
};

const CommandRows kStateTable[] = {
    {"--start-task", C::Start_Task,
     {{TS::Suspended, {"Couldn't start the task; the task is suspended.", 1}},
      {TS::Started, {"The task is already running.", 3}},
      {TS::Resumed, {"The task is already running.", 3}}},
     kSent},
    {"--stop-task", C::Stop_Task,
     {{TS::Stopped, {"The task already stopped.", 3}}, {TS::Failed, {"The task already stopped.", 3}}},
     kSent},
    {"--suspend-task", C::Suspend_Task,
     {{TS::Suspended, {"The task was already suspended.", 3}},
      {TS::Started, kSent},
      {TS::Resumed, kSent}},
     {"The task is not running.", 1}},
    {"--resume-task", C::Resume_Task,
     {{TS::Started, {"The task is already running.", 3}},
      {TS::Resumed, {"The task is already running.", 3}},
      {TS::Suspended, kSent}},
     {"The task was not suspended.", 1}},
};

class TaskControlTest : public ::testing::Test {
 protected:
  TaskControlTest() {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::unsetenv("ORB_DEBUG");
  }

  // The task's runtime description says `state` (runtime identifier 77),
  // and the service accepts every control request.
  void Script(unsigned long long task, TS::Type state) {
    BLS::Proto_RuntimeTaskDescription run;
    run.Description = BLS::RuntimeTaskDescription(Loom::Settings::TaskID(task),
                                                  Loom::Settings::TaskID(77), state, TS::Unknown,
                                                  L"ODS", TaskClass::ODS);
    product_.scripted->Always(C::kInterface, C::Get_Runtime_Task, run);
    for (auto request : {C::Stop_Task, C::Suspend_Task, C::Resume_Task})
      product_.scripted->Always(C::kInterface, request, BLS::CommandError());
    BLS::Proto_StartTaskDescription started;
    started.TaskId = Loom::Settings::TaskID(kNewRun);
    product_.scripted->Always(C::kInterface, C::Start_Task, started);
  }
  // Every subscriber first hears that `task` is in `state`.
  void Announce(unsigned long long task, TS::Type state) {
    Standins::Delivery delivery;
    delivery.events.push_back(Standins::ScriptedEvent::Of(
        6146, Loom::Events::Settings::TaskStateEventData(TSR::Unknown, state), task));
    product_.events->SetDelivery(delivery);
  }

  // Runs start-task, whose wait a fault could leave open: after 30 s the
  // run is failed and ended as a signal would end it.
  console_testing::RunResult RunWithin(std::vector<std::string> args) {
    auto run = std::async(std::launch::async, [&] { return product_.Run(args); });
    if (run.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
      ADD_FAILURE() << "start-task did not end its wait within 30 s";
      ::raise(SIGINT);
    }
    return run.get();
  }

  console_testing::TaskProduct product_;
};

TEST_F(TaskControlTest, EveryCommandInEveryState) {
  const unsigned long long task = product_.TaskOf(TaskClass::ODS);
  // A started task's start ends start-task's wait for it.
  Announce(task, TS::Started);
  for (const CommandRows& command : kStateTable) {
    for (TS::Type state : kAllStates) {
      Outcome expected = command.otherwise;
      for (const auto& [named, outcome] : command.named)
        if (named == state) expected = outcome;
      SCOPED_TRACE(std::string(command.option) + " in state " + std::to_string(state));
      Script(task, state);
      const std::size_t before = product_.scripted->Count(C::kInterface, command.request);
      const auto r = product_.Run({command.option, std::to_string(task)});
      EXPECT_EQ(r.status, expected.status);
      EXPECT_EQ(r.err, expected.message ? std::string(expected.message) + "\n" : "");
      const bool started = command.request == C::Start_Task && !expected.message;
      EXPECT_EQ(r.out, started ? "The task has been started, runtime ID: 88.\n" : "");
      EXPECT_EQ(product_.scripted->Count(C::kInterface, command.request) - before,
                expected.message ? 0u : 1u);
    }
  }
}

TEST_F(TaskControlTest, TheTaskIsFoundByIdentifierOrExactName) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"--stop-task", "999"}, 2, "Error: the task ID 999 is incorrect.\n"},
      {{"--suspend-task", "-5"}, 2, "Error: the task ID -5 is incorrect.\n"},
      {{"--resume-task", "ods", "--use-name"}, 2, "Error: the task name ods is incorrect.\n"},
      {{"--stop-task", "ODS ", "-N"}, 2, "Error: the task name ODS  is incorrect.\n"},
      {{"--start-task", "999"}, 2, "Error: the task ID 999 is incorrect.\n"},
      // start-task's listener looks a name up first.
      {{"--start-task", "ods", "-N"}, 1, "Error: the task name ods is incorrect.\n"},
      {{"--progress", "999"}, 2, "Error: the task ID 999 is incorrect.\n"},
      {{"--progress", "Nothing", "-N"}, 2, "Error: the task name Nothing is incorrect.\n"},
      {{"--stop-task", "12x"}, 1, "Error: The task ID 12x is not a correct task ID.\n"},
      {{"--suspend-task", "", "-N"}, 1, "Error: The task name is empty\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const auto r = product_.Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // Nothing was asked of the task manager.
  for (auto request : {C::Start_Task, C::Stop_Task, C::Suspend_Task, C::Resume_Task,
                       C::Get_Task_Progress_Info})
    EXPECT_EQ(product_.scripted->Count(C::kInterface, request), 0u);
  // The unknown name was refused before anything was subscribed.
  EXPECT_EQ(product_.events->Subscriptions().size(), 0u);
  EXPECT_EQ(product_.events->Deleted().size(), 1u);  // start-task 999's
}

TEST_F(TaskControlTest, AFailedLookUpIsAnErrorNotAMissingTask) {
  Standins::Failure failure;
  failure.kind = Standins::Failure::Status;
  product_.server.Script().Add(C::Get_Task_List, failure);
  const auto r = product_.Run({"--stop-task", "ODS", "-N"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("incorrect"), std::string::npos) << r.err;
}

// The stand-in's own runs, on the on-access task, which runs until stopped:
// the commands reach the run through its runtime identifier.
TEST_F(TaskControlTest, ARunGoesThroughItsStates) {
  const unsigned long long task = product_.TaskOf(TaskClass::OAS);
  unsigned long long run = 0;
  ASSERT_TRUE(product_.model->Start(task, run).IsOk());
  const auto state = [&] {
    BLS::RuntimeTaskDescription description;
    return product_.model->Runtime(task, description).IsOk() ? description.CurrentState
                                                              : TS::Stopped;
  };
  struct Step {
    std::vector<std::string> args;
    int status;
    std::string err;
    TS::Type after;
  };
  const std::string id = std::to_string(task);
  const Step steps[] = {
      {{"--resume-task", "OAS", "-N"}, 3, "The task is already running.\n", TS::Started},
      {{"--suspend-task", "OAS", "-N"}, 0, "", TS::Suspended},
      {{"--suspend-task", id}, 3, "The task was already suspended.\n", TS::Suspended},
      {{"--resume-task", id}, 0, "", TS::Started},
      {{"--stop-task", id}, 0, "", TS::Stopped},
      {{"--stop-task", id}, 3, "The task already stopped.\n", TS::Stopped},
      {{"--resume-task", id}, 1, "The task was not suspended.\n", TS::Stopped},
      {{"--suspend-task", "OAS", "-N"}, 1, "The task is not running.\n", TS::Stopped},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.args[0] + " " + step.args[1]);
    const auto r = product_.Run(step.args);
    EXPECT_EQ(r.status, step.status);
    EXPECT_EQ(r.err, step.err);
    EXPECT_EQ(state(), step.after);
  }
}

// Without wait-events, a start-task that ends before the task has started
// ends the listener's wait itself: nothing else would, since no event comes.
TEST_F(TaskControlTest, AStartTaskThatStartsNothingEndsItsWait) {
  const unsigned long long task = product_.TaskOf(TaskClass::ODS);
  struct Case {
    TS::Type state;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {TS::Resumed, 3, "The task is already running.\n"},
      {TS::Suspended, 1, "Couldn't start the task; the task is suspended.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    Script(task, c.state);
    const auto r = RunWithin({"--start-task", std::to_string(task)});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  // A refused start request is an error, and ends the wait as well.
  Script(task, TS::Stopped);
  BLS::Proto_StartTaskDescription refused;
  refused.Error = BLS::CommandError(BLIface::Protocol::ErrorType::OperationNotAllowed, L"no");
  product_.scripted->Queue(C::kInterface, C::Start_Task, refused);
  const auto r = RunWithin({"--start-task", std::to_string(task)});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
  EXPECT_EQ(product_.events->Subscriptions().size(), 0u);
}

// With wait-events an already running task's events are still printed, and
// the run ends with its status 3 once the task stops.
TEST_F(TaskControlTest, StartTaskWaitsForTheEventsOfARunningTask) {
  const unsigned long long task = product_.TaskOf(TaskClass::ODS);
  Script(task, TS::Started);
  Announce(task, TS::Stopped);
  const auto r = RunWithin({"--start-task", std::to_string(task), "--wait-events"});
  EXPECT_EQ(r.status, 3);
  EXPECT_NE(r.err.find("The task is already running.\n"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("EventType=TaskStateChanged"), std::string::npos) << r.out;
  EXPECT_EQ(product_.scripted->Count(C::kInterface, C::Start_Task), 0u);
}

TEST_F(TaskControlTest, StartTaskShowsTheProgressOfWhatItStarted) {
  product_.StdoutIsTerminal(true);
  const unsigned long long task = product_.TaskOf(TaskClass::ODS);
  Script(task, TS::Stopped);
  Announce(task, TS::Started);
  for (auto [percent, reported] : {std::pair{0, true}, {2, true}, {100, false}}) {
    BLS::Proto_TaskProgressDescription answer;
    answer.Percent = percent;
    if (!reported) answer.Error = BLS::CommandError(BLIface::Protocol::ErrorType::TaskNotStarted);
    product_.scripted->Queue(C::kInterface, C::Get_Task_Progress_Info, answer);
  }
  const auto r = RunWithin({"--start-task", std::to_string(task), "--progress"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("The task has been started, runtime ID: 88.\nTask progress...\x1b[29G", 0),
            0u)
      << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - 8), " [  2%]\n");
}

TEST_F(TaskControlTest, StartTaskWithProgressOnAnotherClassFailsAfterTheStart) {
  // No event comes: the failure itself must end the wait.
  const unsigned long long task = product_.TaskOf(TaskClass::OAS);
  Script(task, TS::Stopped);
  const auto r = RunWithin({"--start-task", "OAS", "--use-name", "--progress"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "The task has been started, runtime ID: 88.\n");
  EXPECT_EQ(r.err, "Error: Progress applicable only for on-demand scan and update task types\n");
  EXPECT_EQ(product_.scripted->Count(C::kInterface, C::Start_Task), 1u);
  EXPECT_EQ(product_.scripted->Count(C::kInterface, C::Get_Task_Progress_Info), 0u);
}

// With wait-events the events take standard output: no bar there, but one
// beside events written into a file.
TEST_F(TaskControlTest, StartTaskWaitingForEventsShowsProgressOnlyBesideAFile) {
  const unsigned long long task = product_.TaskOf(TaskClass::ODS);
  Script(task, TS::Stopped);
  Announce(task, TS::Stopped);
  for (int i = 0; i < 2; ++i) {
    BLS::Proto_TaskProgressDescription done;
    done.Percent = 100;
    done.Error = BLS::CommandError(BLIface::Protocol::ErrorType::TaskNotStarted);
    product_.scripted->Queue(C::kInterface, C::Get_Task_Progress_Info, done);
  }
  const auto shown = RunWithin({"--start-task", std::to_string(task), "--wait-events", "--progress"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out.find("Task progress..."), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("EventType=TaskStateChanged"), std::string::npos) << shown.out;
  EXPECT_NE(shown.err.find("Warning: --progress is suppressed by --wait-events option"),
            std::string::npos)
      << shown.err;
  EXPECT_EQ(product_.scripted->Count(C::kInterface, C::Get_Task_Progress_Info), 0u);

  const std::string file = product_.folder / "events.xml";
  const auto beside = RunWithin(
      {"--start-task", std::to_string(task), "--wait-events", "--progress", "--file", file});
  EXPECT_EQ(beside.status, 0);
  EXPECT_NE(beside.out.find("Task progress..."), std::string::npos) << beside.out;
  EXPECT_EQ(beside.err.find("Warning"), std::string::npos) << beside.err;
  EXPECT_EQ(product_.scripted->Count(C::kInterface, C::Get_Task_Progress_Info), 2u);
}

}  // namespace
}  // namespace task_control_handler_test
