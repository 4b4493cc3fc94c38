// start-task's listeners in the event processor, against the stand-in event
// manager over real sockets: a small command stands in for start-task, hands
// out the listener the run's options make, and returns a chosen status.
#include "admin_tools/console_plugin/commands/start_task_listener.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/events/framework_events.h"
#include "admin_tools/console_plugin/event_processor.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "admin_tools/service_road/testing/app_info_file.h"
#include "common_files/testing/temp_folder.h"
#include "event_manager_iface/object_events.h"
#include "standins/bl_service.h"
#include "standins/event_manager.h"
#include "standins/product_model.h"
#include "standins/quarantine_service.h"
#include "standins/standin_server.h"
#include "standins/supervisor_standin.h"

namespace {

namespace po = boost::program_options;
using namespace std::chrono_literals;
using Loom::Settings::TaskState;
using Loom::Settings::TaskStateReason;
using Standins::ScriptedEvent;
using Vigil::Events::OASTaskErrorReason;

constexpr unsigned long long kAllBits = std::numeric_limits<unsigned long long>::max();
const std::string kWaiting = "Waiting for events from EventManager.\n";
const std::string kStopped = "Waiting for events has been stopped.\n";

// The options as the command line gives them; flags carry an empty text.
po::variables_map Options(const std::vector<std::pair<std::string, std::string>>& items) {
  po::variables_map options;
  // The false marks a value as given rather than defaulted. A variables_map is a std::map
  // underneath, so insert() keeps the first of two items with the same name and drops the second.
  // A flag with an empty text still counts as present.
  for (const auto& [name, value] : items) options.insert({name, po::variable_value(value, false)});
  return options;
}

// Only the last state varies between the tests; the one before it is Starting in each event built
// here. The task's identifier goes to Of() beside the payload and is not part of it.
ScriptedEvent State(unsigned long long task_id, TaskState::Type state) {
  return ScriptedEvent::Of(6146,
                           Loom::Events::Settings::TaskStateEventData(
                               TaskStateReason(), TaskState(TaskState::Starting), TaskState(state)),
                           task_id);
}

ScriptedEvent OasError(unsigned long long task_id, OASTaskErrorReason::Type reason) {
  return ScriptedEvent::Of(
      6147, Vigil::Events::OASTaskErrorEventData(OASTaskErrorReason(reason), L"info"), task_id);
}

ScriptedEvent BasesAttached(unsigned long long task_id) {
  return ScriptedEvent::Of(2049, Loom::Events::Settings::AVBasesAttachedEventData(), task_id);
}

// An identifier without a row in the event table.
ScriptedEvent Unknown(unsigned long long task_id) {
  return ScriptedEvent::Of(12, Loom::Events::Settings::AVBasesAttachedEventData(), task_id);
}

// The search resumes one character after each match, so overlapping matches count as well: "aa" is
// found twice in "aaa". Line breaks put around the searched text make it match a whole line.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// A file that cannot be opened reads as an empty text without an error of its own; it is the
// checks on the content that fail then.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Stands in for start-task: the listener of the run's options, then the
// chosen status. The listener is kept only weakly, for the test's deadline.
class StandInStartTask : public CommandHandler {
 public:
  StandInStartTask(const po::variables_map& options, int result)
      : CommandHandler(std::make_shared<CommandContext>(options)), result_(result) {}
  const char* GetName() const override { return "start-task"; }
  std::shared_ptr<EventListener> GetEventListener() override {
    auto listener = MakeStartTaskListener(*GetCtx(), "start-task");
    // The deadline thread of Run() may call Listener() while the processor is still asking for the
    // listener, so both methods touch listener_ under the mutex. The weak pointer leaves the
    // listener's lifetime to whoever received the returned one.
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = listener;
    return listener;
  }
  std::shared_ptr<EventListener> Listener() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Null before the listener is made and after its last owner has let it go. Otherwise the
    // returned pointer keeps it alive while the caller uses it.
    return listener_.lock();
  }

 protected:
  int doExecute() override { return result_; }

 private:
  int result_;
  std::mutex mutex_;
  std::weak_ptr<EventListener> listener_;
};

struct Outcome {
  std::optional<int> status;  // empty: an error was reported (exit status 1)
  std::string out, err;
};

class StartTaskListenerTest : public ::testing::Test {
 protected:
  StartTaskListenerTest()
      : model_(std::make_shared<Standins::ProductModel>()),
        events_(Standins::StartEventManager(*model_)),
        product_(folder_ / "bl.sock", {std::make_shared<Standins::BLService>(model_), events_}),
        supervisor_(folder_ / "sv.sock", folder_ / "bl.sock") {
    std::filesystem::create_directory(Var());
    service_road_testing::LayOutRoad(folder_.path(), Var());
  }
  ~StartTaskListenerTest() override { transp_utils_testing::SetAppInfoFile(""); }

  std::string Var() const { return folder_ / "var"; }
  // The process identifier is the test's own, because the event processor runs inside the test
  // process.
  std::string ListenerFolder() const {
    return Var() + "/halvgard_console/" + std::to_string(::getpid());
  }

  // Runs the stand-in start-task in the event processor while the event
  // manager delivers `events` (then closes the connection when `close`).
  // A wait that has not ended within 20 s is a failure; the listener is then
  // shut down so that the run ends.
  Outcome Run(const po::variables_map& options, std::vector<ScriptedEvent> events, bool close,
              int command_status = 0) {
    // The script is in place before the processor starts, so that a subscription made during
    // Execute() meets these events and not those of the run before.
    Standins::Delivery delivery;
    delivery.events = std::move(events);
    delivery.close = close;
    events_->SetDelivery(delivery);
    // Held here as well as by the processor: the deadline thread goes through the command to reach
    // the listener.
    auto command = std::make_shared<StandInStartTask>(options, command_status);
    EventProcessor processor(command);

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::thread deadline([&] {
      std::unique_lock<std::mutex> lock(mutex);
      // With the predicate, wait_for() returns the value of done. It is true at once if the run
      // ended before this thread got here, and false only after 20 s without an end.
      if (ended.wait_for(lock, 20s, [&] { return done; })) return;
      // Released before Shutdown(), so that the main thread can set done as soon as Execute()
      // returns and need not wait for this thread.
      lock.unlock();
      ADD_FAILURE() << "the wait for the listener to end did not end within 20 s";
      if (auto listener = command->Listener()) listener->Shutdown();
    });

    Outcome outcome;
    {
      // The texts are taken while the capture object lives, and the block around it limits the
      // capture to the run itself.
      console_testing::CaptureStd capture;
      processor.Execute();
      outcome.out = capture.out();
      outcome.err = capture.err();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Set under the mutex so that the deadline thread cannot miss the change between testing
      // done and going to sleep; a missed wake-up would cost the full 20 s.
      done = true;
    }
    ended.notify_all();
    // The thread uses locals of this function by reference, so it has to be over before they go.
    // Destroying a std::thread that is still joinable would also terminate the process.
    deadline.join();
    outcome.status = processor.GetResult();
    return outcome;
  }

  // Checks what every run leaves: no subscription, no socket folder.
  void ExpectCleanedUp() {
    EXPECT_TRUE(events_->Subscriptions().empty());
    EXPECT_FALSE(std::filesystem::exists(ListenerFolder()));
  }

  // Members are built in the order declared here and destroyed in reverse. The folder comes first
  // because the sockets lie in it; the model comes before events_, and both before product_, which
  // is built from them.
  CommonFiles::testing::TempFolder folder_;
  std::shared_ptr<Standins::ProductModel> model_;
  std::shared_ptr<Standins::EventManagerService> events_;
  Standins::StandinServer product_;
  Standins::SupervisorStandin supervisor_;
  console_testing::PlentyOfDisk disk_;
};

// The task's identifier differs from another's only above the low 32 bits,
// which are all a record shows.
constexpr unsigned long long kTask = 0x100000007ull;
// As 64-bit numbers the two are 4294967303 and 8589934599; cut to 32 bits both are 7, so a
// comparison of the cut values would take one task for the other.
constexpr unsigned long long kOther = 0x200000007ull;

// The events are numbered 0 to 5 in the order listed. Number 2 is the stop of another task: it is
// printed like the rest but must not end the wait. The connection stays open, so number 5 has to
// end it. A listener comparing only the low 32 bits would stop at number 2 and leave three records
// instead of six.
TEST_F(StartTaskListenerTest, WaitEventsPrintsEveryEventOfTheTaskAsTextUntilItStops) {
  const std::size_t deleted = events_->Deleted().size();
  const Outcome o = Run(Options({{"start-task", std::to_string(kTask)},
                                 {"wait-events", ""},
                                 {"progress", ""}}),
                        {BasesAttached(kTask), State(kTask, TaskState::Started),
                         State(kOther, TaskState::Stopped), OasError(kTask, OASTaskErrorReason::IncorrectUser),
                         OasError(kTask, OASTaskErrorReason::IncorrectPath),
                         State(kTask, TaskState::Stopped)},
                        false);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err,
            "Warning: --progress is suppressed by --wait-events option (if you really need them "
            "both try to use option --file)\n" +
                kWaiting + kStopped);
  // Every event, numbered from 0, with the low 32 bits of its task id.
  for (int number = 0; number < 6; ++number)
    EXPECT_EQ(Count(o.out, "\nEventId=" + std::to_string(number) + "\n"), 1u) << number;
  EXPECT_EQ(Count(o.out, "EventId="), 6u) << o.out;
  EXPECT_EQ(Count(o.out, "\nTaskID=7\n"), 6u) << o.out;
  // State changes are numbers 1, 2 and 5. Numbers 3 and 4, counted next, are task errors whose
  // reasons do not end the wait, unlike InterceptorNotFound in the table further down.
  EXPECT_EQ(Count(o.out, "EventType=TaskStateChanged\n"), 3u) << o.out;
  EXPECT_EQ(Count(o.out, "EventType=OASTaskError\n"), 2u) << o.out;
  // Given position 0, rfind() can match only at the very start, so this is a starts-with check.
  EXPECT_EQ(o.out.rfind("EventType=AVBasesAttached\nEventId=0\nDate=\"", 0), 0u) << o.out;
  // The subscription named the task, with every event type.
  ASSERT_EQ(events_->Deleted().size(), deleted + 1);
  ExpectCleanedUp();
}

// The task is given by name, while the events carry the identifier taken from the model. As the
// connection stays open, the wait ends only if the listener turned the name into that same
// identifier. With --file, --progress brings no warning.
TEST_F(StartTaskListenerTest, TheFileIsTruncatedAndHoldsTheDeclarationThenOneElementPerEvent) {
  const unsigned long long ods = Standins::FirstTaskOfClass(*model_, BLIface::Task::TaskClass::ODS);
  const std::string file = folder_ / "events.xml";
  // The temporary stream is closed at the end of this statement, so the old text is in the file
  // before the run opens it.
  std::ofstream(file) << "old content that is longer than nothing\n";
  const Outcome o = Run(Options({{"start-task", "ODS"},
                                 {"use-name", ""},
                                 {"wait-events", ""},
                                 {"file", file},
                                 {"progress", ""}}),
                        {BasesAttached(ods), State(ods, TaskState::Stopped)}, false);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Waiting for events from EventManager; the events will be saved to " + file +
                       ".\n" + kStopped);
  const std::string xml = ReadFile(file);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Event>", 0), 0u) << xml;
  EXPECT_EQ(Count(xml, "<?xml"), 1u) << xml;
  // The closing bracket in the searched text keeps the EventId elements out of this count.
  EXPECT_EQ(Count(xml, "<Event>"), 2u) << xml;
  EXPECT_EQ(Count(xml, "</Event>\n"), 2u) << xml;
  EXPECT_NE(xml.find("<EventId>0</EventId>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<EventId>1</EventId>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<TaskID>" + std::to_string(ods) + "</TaskID>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("old content"), std::string::npos) << xml;
  ExpectCleanedUp();
}

TEST_F(StartTaskListenerTest, WhatEndsTheWaitAndWithWhichStatus) {
  // Expected in both rows with a missing interceptor; with --wait-events it follows the line
  // saying that the wait has stopped.
  const std::string kernel = std::string("Error: ") + kKernelModuleNotLoaded + "\n";
  struct Case {
    const char* name;
    bool wait_events;
    // The identifier given on the command line. The events carry their own, which may belong to
    // another task.
    unsigned long long listener_task;
    std::vector<ScriptedEvent> events;
    bool close;  // the event manager closes the connection after the events
    int command_status;
    std::optional<int> status;
    std::size_t printed;  // records on standard output
    std::string err;
  };
  // Where close is false, the scripted events must end the wait, or the run meets the 20 s
  // deadline. With --wait-events, a failed task or a closed or broken connection turns the
  // command's 0 into 2, while a stop leaves its status alone, so 3 stays 3. Without the option the
  // command's status stands in these cases too. A missing interceptor is reported as an error
  // either way.
  const Case cases[] = {
      {"wait-events: the task failed", true, kTask,
       {State(kTask, TaskState::Started), State(kTask, TaskState::Failed)}, false, 0, 2, 2,
       kWaiting + kStopped},
      {"wait-events: the event manager closes", true, kTask, {BasesAttached(kTask)}, true, 0, 2,
       1, kWaiting + kStopped},
      {"wait-events: an unknown event type is an error of the connection", true, kTask,
       {Unknown(kTask)}, false, 0, 2, 0, kWaiting + kStopped},
      {"wait-events: the interceptor is missing", true, kTask,
       {OasError(kTask, OASTaskErrorReason::InterceptorNotFound)}, false, 0, std::nullopt, 1,
       kWaiting + kStopped + kernel},
      // No state of any task ends it: only the closing does.
      {"wait-events: a listener of all 64 bits", true, kAllBits,
       {State(kAllBits, TaskState::Stopped), State(kAllBits, TaskState::Failed)}, true, 0, 2, 2,
       kWaiting + kStopped},
      // The task already ran: start-task's 3 stands unless the listener decides.
      {"wait-events: a running task stops", true, kTask, {State(kTask, TaskState::Stopped)},
       false, 3, 3, 1, kWaiting + kStopped},
      {"errors only: the task started", false, kTask,
       {BasesAttached(kTask), OasError(kTask, OASTaskErrorReason::IncorrectGroup),
        State(kTask, TaskState::Starting), State(kTask, TaskState::Started)},
       false, 0, 0, 0, ""},
      // The listener sets no result of its own: start-task's status is the run's.
      {"errors only: the task failed", false, kTask, {State(kTask, TaskState::Failed)}, false, 3,
       3, 0, ""},
      // The subscription names the task: states are not checked against it.
      {"errors only: another task stopped", false, kTask, {State(kOther, TaskState::Stopped)},
       false, 0, 0, 0, ""},
      {"errors only: the event manager closes", false, kTask, {}, true, 3, 3, 0, ""},
      {"errors only: the interceptor is missing", false, kTask,
       {OasError(kTask, OASTaskErrorReason::InterceptorNotFound)}, false, 0, std::nullopt, 0,
       kernel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The identifier is written as a signed number: kTask becomes 4294967303, and kAllBits, with
    // all 64 bits set, becomes -1.
    std::vector<std::pair<std::string, std::string>> options{
        {"start-task", std::to_string(static_cast<long long>(c.listener_task))}};
    if (c.wait_events) options.push_back({"wait-events", ""});
    const std::size_t deleted = events_->Deleted().size();
    const Outcome o = Run(Options(options), c.events, c.close, c.command_status);
    EXPECT_EQ(o.status, c.status);
    // Each record has one EventType line, so this counts records. Rows without --wait-events
    // expect none, since their events are watched but not printed.
    EXPECT_EQ(Count(o.out, "EventType="), c.printed) << o.out;
    EXPECT_EQ(o.err, c.err);
    // One subscription is removed per run, also when the run ended by a closed connection or an
    // error.
    EXPECT_EQ(events_->Deleted().size(), deleted + 1);
    ExpectCleanedUp();
  }
}

TEST_F(StartTaskListenerTest, TheSubscriptionNamesTheTaskAlone) {
  // Seen from the event manager while the wait runs: the stand-in command
  // returns only once it has looked.
  const unsigned long long ods = Standins::FirstTaskOfClass(*model_, BLIface::Task::TaskClass::ODS);
  struct Case {
    std::vector<std::pair<std::string, std::string>> options;
    long long task;
  };
  const Case cases[] = {
      {{{"start-task", "ODS"}, {"use-name", ""}}, static_cast<long long>(ods)},
      {{{"start-task", std::to_string(kTask)}, {"wait-events", ""}}, static_cast<long long>(kTask)},
      {{{"start-task", "-1"}, {"wait-events", ""}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    Standins::Delivery delivery;
    // No events are scripted, so the closing is what ends the wait, with or without --wait-events.
    delivery.close = true;
    events_->SetDelivery(delivery);
    std::vector<Standins::EventManagerService::Subscription> seen;
    // Run() makes its own StandInStartTask, so this test drives the processor itself with a
    // command of its own. The look has to happen in doExecute(): once Execute() has returned, the
    // subscription is gone, as ExpectCleanedUp() checks.
    struct Looking : StandInStartTask {
      Looking(const po::variables_map& options, Standins::EventManagerService& events,
              std::vector<Standins::EventManagerService::Subscription>& seen)
          : StandInStartTask(options, 0), events_(events), seen_(seen) {}
      int doExecute() override {
        seen_ = events_.Subscriptions();
        return 0;
      }
      // References to the fixture's event manager and to the loop's seen, both of which outlive
      // the processor that holds this command.
      Standins::EventManagerService& events_;
      std::vector<Standins::EventManagerService::Subscription>& seen_;
    };
    EventProcessor processor(std::make_shared<Looking>(Options(c.options), *events_, seen));
    console_testing::CaptureStd capture;
    processor.Execute();
    // The subscription has to be in place by the time the command runs. This is an ASSERT because
    // the checks below index seen[0].
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].info.filter.task_ids, std::vector<long long>{c.task});
    EXPECT_TRUE(seen[0].info.filter.event_types.empty());
    // Only the start of the address is fixed; what follows "elistener" in the socket's name is
    // left open.
    EXPECT_EQ(seen[0].info.address.rfind(ListenerFolder() + "/elistener", 0), 0u)
        << seen[0].info.address;
    ExpectCleanedUp();
  }
}

TEST_F(StartTaskListenerTest, OptionsAndLookupFailBeforeAnythingIsSubscribed) {
  const std::string missing = folder_ / "no-such-folder/events.xml";
  struct Case {
    std::vector<std::pair<std::string, std::string>> options;
    std::string err;
  };
  const Case cases[] = {
      {{{"start-task", "3"}, {"wait-events", ""}, {"file", ""}}, "Error: Filename is empty\n"},
      {{{"start-task", "3"}, {"wait-events", ""}, {"file", missing}},
       "Error: Couldn't open for output the file " + missing + ".\n"},
      // Names match exactly, case included.
      {{{"start-task", "ods"}, {"use-name", ""}, {"wait-events", ""}},
       "Error: the task name ods is incorrect.\n"},
      {{{"start-task", "No such task"}, {"use-name", ""}},
       "Error: the task name No such task is incorrect.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const std::size_t deleted = events_->Deleted().size();
    // The script closes the connection, so a run that did subscribe would still end by itself and
    // fail on the checks below.
    const Outcome o = Run(Options(c.options), {}, true);
    EXPECT_EQ(o.status, std::nullopt);
    // Standard error is compared as a whole, so the waiting line must be absent too.
    EXPECT_EQ(o.err, c.err);
    EXPECT_EQ(o.out, "");
    // An unchanged count shows that no subscription was made and removed again, which an empty
    // list of subscriptions could not tell.
    EXPECT_EQ(events_->Deleted().size(), deleted);
    ExpectCleanedUp();
  }
  // The failed open must not have created the missing parent folder on its way.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "no-such-folder"));
}

}  // namespace
