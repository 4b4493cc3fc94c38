// The event processor in-process, against the stand-in product and a stand-in
// supervisor: who ends the wait, whose result counts, and what a failure on
// the loop's thread becomes.
#include "admin_tools/console_plugin/event_processor.h"

#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/event_listener.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "admin_tools/service_road/testing/app_info_file.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/poll_loop.h"
#include "libnet/timer_events.h"
#include "standins/bl_service.h"
#include "standins/event_manager.h"
#include "standins/product_model.h"
#include "standins/standin_server.h"
#include "standins/supervisor_standin.h"

namespace event_processor_test {
namespace {

// What the listener does on the loop's thread, once, before its first wait.
enum class OnLoop { Nothing, SetResultAndShutDown, Throw };

// A listener that takes no events: its address names no socket, and what it does is one scripted
// action, run from a poll callback so that it happens on the loop's thread and not on the
// command's.
class ScriptedListener : public EventListener {
 public:
  explicit ScriptedListener(OnLoop action) : action_(action) {}
  std::string GetListenAddress() const override { return "/nonexistent/listener"; }
  const EventFilter& GetEventFilter() const override { return filter_; }

 protected:
  void RegisterImpl() override {
    // The flag `done` makes the action happen at the first wait alone; with OnLoop::Nothing the
    // callback has no effect and the loop goes on until something outside stops it.
    struct Once : Net::Events::Callback1 {
      ScriptedListener* listener;
      bool done = false;
      bool BeforePoll(int, void*) override {
        if (done) return true;
        done = true;
        // The exception leaves the loop on its own thread, so the processor has to carry it over
        // to the main thread before it can be reported.
        if (listener->action_ == OnLoop::Throw) throw std::runtime_error("boom");
        if (listener->action_ == OnLoop::SetResultAndShutDown) {
          // The result is set before the shutdown, so it is there when the loop has ended and the
          // processor chooses between the listener's result and the command's.
          listener->SetResult(5);
          listener->Shutdown();
        }
        return true;
      }
      bool AfterPoll(int, void*) override { return true; }
    };
    auto once = std::make_shared<Once>();
    // A plain pointer back to the listener: the callback must not run after the listener is gone.
    once->listener = this;
    GetManager()->GetEvents().lock()->AddEvent(once, nullptr);
  }

 private:
  OnLoop action_;
  EventFilter filter_;
};

// Its work ends at once with the given result, so any further waiting is due to the listener. A
// result of 0 leaves the loop running, while 1 or 2 stops it.
class WaitingCommand : public CommandHandler {
 public:
  WaitingCommand(OnLoop action, int result)
      : CommandHandler(std::make_shared<CommandContext>(boost::program_options::variables_map())),
        action_(action), result_(result) {}
  const char* GetName() const override { return "wait-events"; }
  std::shared_ptr<EventListener> GetEventListener() override {
    return std::make_shared<ScriptedListener>(action_);
  }

 protected:
  int doExecute() override { return result_; }

 private:
  OnLoop action_;
  int result_;
};

class EventProcessorTest : public ::testing::Test {
 protected:
  EventProcessorTest()
      : model_(std::make_shared<Standins::ProductModel>()),
        events_(Standins::StartEventManager(*model_)),
        product_(folder_ / "bl.sock", {std::make_shared<Standins::BLService>(model_), events_}),
        supervisor_(folder_ / "sv.sock", folder_ / "bl.sock") {
    Standins::Delivery nothing;
    nothing.close = true;
    events_->SetDelivery(nothing);
    service_road_testing::LayOutRoad(folder_.path());
  }
  ~EventProcessorTest() override { transp_utils_testing::SetAppInfoFile(""); }

  // The order of these members matters, as they are built from top to bottom: the servers need the
  // folder for their sockets, the event manager is made from the model, and the product serves
  // both.
  CommonFiles::testing::TempFolder folder_;
  std::shared_ptr<Standins::ProductModel> model_;
  std::shared_ptr<Standins::EventManagerService> events_;
  Standins::StandinServer product_;
  Standins::SupervisorStandin supervisor_;
  console_testing::PlentyOfDisk disk_;
};

TEST_F(EventProcessorTest, WhoEndsTheWaitAndWhoseResultCounts) {
  struct Case {
    const char* name;
    OnLoop action;
    int command_result;
    // Empty when the command failed: the error is then printed and no result is stored.
    std::optional<int> result;
    std::string err;
  };
  const Case cases[] = {
      // The command's 2 (or 1) stops the loop at the first check.
      {"the command gives up", OnLoop::Nothing, 2, 2, ""},
      {"the listener decides", OnLoop::SetResultAndShutDown, 0, 5, ""},
      // Reported only after the join and the unsubscription.
      {"the loop fails", OnLoop::Throw, 0, std::nullopt, "Error: An internal error occurred.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list of deletions grows from case to case, as the fixture is shared, so each case
    // compares it with the count before its own run.
    const std::size_t deleted = events_->Deleted().size();
    EventProcessor processor(std::make_shared<WaitingCommand>(c.action, c.command_result));
    console_testing::CaptureStd capture;
    processor.Execute();
    EXPECT_EQ(processor.GetResult(), c.result);
    EXPECT_EQ(capture.err(), c.err);
    // Exactly one deletion per run, also after a failure on the loop's thread: a subscription left
    // behind would make the next case's subscription be refused.
    EXPECT_EQ(events_->Deleted().size(), deleted + 1);
    EXPECT_TRUE(events_->Subscriptions().empty());
  }
}

}  // namespace
}  // namespace event_processor_test
