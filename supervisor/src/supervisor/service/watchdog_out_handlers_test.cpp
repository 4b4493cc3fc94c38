/*
 * Calls the watchdog handlers directly, without a link, and checks which signals come out of the
 * process-wide bus. A recorder attached to that bus turns each delivered signal into a line of
 * text, so one comparison covers the order, the ids and the reason codes.
 */
#include "supervisor/src/supervisor/service/watchdog_out_handlers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "supervisor/src/supervisor/signals/supervisor_signals.h"

namespace Loom {
namespace Supervisor {
namespace {

// Records every signal of the process's bus while it is attached.
struct Recorder {
  void HandleSignal(const StopSupervisor& s) {
    // The suffix would give away a callback passed along with the signal; the plain "stop" entries
    // expected below show there was none.
    log.push_back(std::string("stop") + (s.GetCallback() ? " with callback" : ""));
  }
  void HandleSignal(const TaskProcessFinished& s) {
    log.push_back("finished " + std::to_string(s.GetTaskProcessId()) + " " +
                  std::to_string(s.GetResult().GetReason()));
  }
  void HandleSignal(const TaskProcessStarted& s) {
    log.push_back("started " + std::to_string(s.GetTaskProcessId()) + " " +
                  std::to_string(s.GetResult().GetReason()));
  }
  std::vector<std::string> log;
};

TEST(WatchdogOutHandlersTest, EveryMessageBecomesItsSignal) {
  Recorder recorder;
  auto wrapper = std::make_shared<
      Loom::Signal::HandlerWrapper<Recorder, StopSupervisor, TaskProcessFinished,
                                   TaskProcessStarted>>(&recorder);
  GetSignalManager()->RegisterHandler(wrapper);

  WatchdogOutHandlers handlers;
  bool answered = false;
  handlers.CommandStop([&] { answered = true; });
  handlers.IPCEventTaskStarted(Settings::ResultData(
      4, Settings::CommandError(Protocol::ErrorType::Ok, L"fine")));
  handlers.IPCEventTaskStarted(Settings::ResultData(
      5, Settings::CommandError(Protocol::ErrorType::PathNotFound, L"no program")));
  // A default CommandError is expected to count as success, reason 1.
  handlers.IPCEventTaskFinished(Settings::ResultData(4, Settings::CommandError()));
  handlers.IPCCommandStopSupervisor([&](Settings::CommandError) { answered = true; });
  handlers.OnError(protocol::Error(protocol::Error::PeerClosed, "closed"));
  // The process-wide bus keeps the wrapper after this test, while recorder is a local, so the
  // wrapper must forget it here.
  wrapper->Shutdown();

  EXPECT_FALSE(answered);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"started 4 1", "started 5 3", "finished 4 1",
                                                    "stop", "stop"}));
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
