// The two watchdog links between a "big watchdog" and a "main supervisor",
// each side with its own poll loop on a thread of its own, over two connected
// socket pairs as the processes have them: WatchdogIn from the supervisor's
// client to the watchdog's server, WatchdogOut from the watchdog's client to
// the supervisor's server.
#include <sys/socket.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/testing/bounded_wait.h"
#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "supervisor/src/supervisor/protocol/watchdog_in.h"
#include "supervisor/src/supervisor/protocol/watchdog_out.h"

namespace Loom {
namespace Supervisor {
namespace {

namespace S = Settings;
using CommonFiles::Transport::AsyncTransportP;
using fabric::Serialization::ConstContainerPtr;
using protocol::Error;
using Protocol::ErrorType;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// Lines written by handlers and callbacks on any thread, and waiting for them.
class Log {
 public:
  void Add(const std::string& line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    }
    changed_.notify_all();
  }
  // Waits until `line` has been written `times` times.
  void WaitFor(const std::string& line, std::size_t times = 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    CommonFiles::testing::WaitUntil(
        changed_, lock, [&] { return Count(line) >= times; },
        std::to_string(times) + " x \"" + line + "\"");
  }
  std::size_t CountOf(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Count(line);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }
  std::function<void(const Error&)> Outcome(const std::string& name) {
    return [this, name](const Error& e) { Add(name + " " + Describe(e)); };
  }
  static std::string Describe(const Error& e) {
    return std::to_string(e.Code()) + (e.Descr().empty() ? "" : " " + e.Descr());
  }

 private:
  std::size_t Count(const std::string& line) const {
    std::size_t n = 0;
    for (const auto& l : lines_) n += l == line;
    return n;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The big watchdog's side: records every message and error.
class WatchdogInRecorder : public IWatchdogInAsyncHandlers {
 public:
  explicit WatchdogInRecorder(Log& log) : log_(log) {}

  void CommandStop(std::function<void()>) override { log_.Add("in: CommandStop"); }
  void IPCEventStartTaskProcess(const S::WatchdogStartTaskData& request) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      started.push_back(request);
    }
    log_.Add("in: StartTaskProcess " + std::to_string(request.taskProcessId));
  }
  void IPCEventStopTaskProcess(const S::TaskProcessIdData& request) override {
    log_.Add("in: StopTaskProcess " + std::to_string(request.taskProcessId));
  }
  void IPCEventInitResult(const S::CommandError& result) override {
    log_.Add("in: InitResult " + std::to_string(result.type) + " " + Narrow(result.message));
  }
  void IPCEventPing() override {
    if (ping_fails) throw std::runtime_error("ping handler failed");
    log_.Add("in: Ping");
  }
  void OnError(const Error& error) override { log_.Add("in: OnError " + Log::Describe(error)); }

  std::mutex mutex;
  std::vector<S::WatchdogStartTaskData> started;
  std::atomic<bool> ping_fails{false};

 private:
  Log& log_;
};

// The main supervisor's side: records every message and error; StopSupervisor
// is replied to at once, kept for the test, or fails.
class WatchdogOutRecorder : public IWatchdogOutAsyncHandlers {
 public:
  enum class Stop { kReplyNow, kHold, kThrow };

  explicit WatchdogOutRecorder(Log& log) : log_(log) {}

  void CommandStop(std::function<void()>) override { log_.Add("out: CommandStop"); }
  void IPCCommandStopSupervisor(StopSupervisorReply reply) override {
    switch (stop) {
      case Stop::kReplyNow:
        log_.Add("out: StopSupervisor");
        return reply(S::CommandError(ErrorType::ProductNotStarted, L"not yet"));
      case Stop::kHold: {
        {
          std::lock_guard<std::mutex> lock(mutex);
          held = std::move(reply);
        }
        return log_.Add("out: StopSupervisor held");
      }
      case Stop::kThrow:
        throw std::runtime_error("stop handler failed");
    }
  }
  void IPCEventTaskFinished(const S::ResultData& result) override {
    log_.Add("out: TaskFinished " + std::to_string(result.taskProcessId) + " " +
             std::to_string(result.error.type));
  }
  void IPCEventTaskStarted(const S::ResultData& result) override {
    log_.Add("out: TaskStarted " + std::to_string(result.taskProcessId) + " " +
             std::to_string(result.error.type));
  }
  void OnError(const Error& error) override { log_.Add("out: OnError " + Log::Describe(error)); }

  StopSupervisorReply TakeHeld() {
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(held);
  }

  std::atomic<Stop> stop{Stop::kReplyNow};
  std::mutex mutex;
  StopSupervisorReply held;

 private:
  Log& log_;
};

// Both ends of one connected socket pair, as transports of two loops.
struct Link {
  AsyncTransportP first, second;
  Link(const std::shared_ptr<Net::Manager>& first_loop,
       const std::shared_ptr<Net::Manager>& second_loop) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      throw std::runtime_error("socketpair failed");
    first = Net::CreateAsyncServerTransport(
        std::make_shared<Net::LocalSocket>(nullptr, -1, -1, fds[0], false), first_loop);
    second = Net::CreateAsyncServerTransport(
        std::make_shared<Net::LocalSocket>(nullptr, -1, -1, fds[1], false), second_loop);
  }
};

class WatchdogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WatchdogIn<protocol::AsyncServer>::Start(in_link.first, watchdog);
    WatchdogOut<protocol::AsyncServer>::Start(out_link.second, supervisor);
    watchdog_loop = std::make_unique<Net::testing::LoopThread>(watchdog_manager);
    supervisor_loop = std::make_unique<Net::testing::LoopThread>(supervisor_manager);
  }
  void TearDown() override {
    watchdog_manager->Stop();
    supervisor_manager->Stop();
    watchdog_loop->Join();
    supervisor_loop->Join();
    // A kept reply holds the supervisor's server, which holds the handler.
    supervisor->TakeHeld();
  }

  Log log;
  std::shared_ptr<Net::Manager> watchdog_manager = std::make_shared<Net::Manager>();
  std::shared_ptr<Net::Manager> supervisor_manager = std::make_shared<Net::Manager>();
  // first: the big watchdog's end, second: the main supervisor's end.
  Link in_link{watchdog_manager, supervisor_manager};
  Link out_link{watchdog_manager, supervisor_manager};
  std::shared_ptr<WatchdogInRecorder> watchdog = std::make_shared<WatchdogInRecorder>(log);
  std::shared_ptr<WatchdogOutRecorder> supervisor = std::make_shared<WatchdogOutRecorder>(log);
  // The senders: the supervisor's on the WatchdogIn link, the watchdog's on
  // the WatchdogOut link.
  WatchdogIn<protocol::AsyncClient> to_watchdog{in_link.second};
  WatchdogOut<protocol::AsyncClient> to_supervisor{out_link.first};
  std::unique_ptr<Net::testing::LoopThread> watchdog_loop;
  std::unique_ptr<Net::testing::LoopThread> supervisor_loop;
};

TEST_F(WatchdogTest, AllSevenMessagesBothWays) {
  S::WatchdogStartTaskData start;
  start.taskProcessId = 17;
  start.path = L"/opt/brimvault/bin/scanner";
  start.commandLine = {L"scanner", L"--fast"};
  start.environment = {L"TASK_ID=3", L"BL_ADDRESS=/var/run/bl"};

  WatchdogInIPCEventsAsync& in = to_watchdog.Events();
  in.StartTaskProcess(start, log.Outcome("sent StartTaskProcess"));
  in.StopTaskProcess(S::TaskProcessIdData(17), log.Outcome("sent StopTaskProcess"));
  in.InitResult(S::CommandError(ErrorType::Ok, L"up"), log.Outcome("sent InitResult"));
  in.Ping(log.Outcome("sent Ping"));
  log.WaitFor("sent Ping 0");
  log.WaitFor("sent InitResult 0");
  log.WaitFor("sent StopTaskProcess 0");
  log.WaitFor("sent StartTaskProcess 0");
  {
    // Each handler ran before its acknowledgement, in the order sent.
    std::vector<std::string> handled;
    for (const auto& line : log.Lines())
      if (line.rfind("in: ", 0) == 0) handled.push_back(line);
    EXPECT_THAT(handled, ElementsAre("in: StartTaskProcess 17", "in: StopTaskProcess 17",
                                     "in: InitResult 1 up", "in: Ping"));
    std::lock_guard<std::mutex> lock(watchdog->mutex);
    ASSERT_EQ(watchdog->started.size(), 1u);
    EXPECT_EQ(watchdog->started[0], start);
  }

  log.Clear();
  to_supervisor.Events().TaskFinished(S::ResultData(17, S::CommandError(ErrorType::ExecutionError)),
                                      log.Outcome("sent TaskFinished"));
  to_supervisor.Events().TaskStarted(S::ResultData(18, S::CommandError()),
                                     log.Outcome("sent TaskStarted"));
  // A reply type other than Ok is an outcome, not a failure.
  to_supervisor.Commands().StopSupervisor(
      [this](const S::CommandError& reply) {
        log.Add("reply " + std::to_string(reply.type) + " " + Narrow(reply.message));
      },
      log.Outcome("StopSupervisor failed"));
  log.WaitFor("sent TaskFinished 0");
  log.WaitFor("sent TaskStarted 0");
  log.WaitFor("reply 9 not yet");
  EXPECT_EQ(log.CountOf("out: TaskFinished 17 2"), 1u);
  EXPECT_EQ(log.CountOf("out: TaskStarted 18 1"), 1u);
  EXPECT_EQ(log.CountOf("out: StopSupervisor"), 1u);
  EXPECT_EQ(log.Lines().size(), 6u);  // no error anywhere
}

// What neither server takes: the sender's callback gets status 7, the
// server's handler code 7 with the text.
TEST_F(WatchdogTest, RefusalsOnBothLinks) {
  enum Kind { kCommand, kEvent, kIPCCommand, kIPCEvent };
  struct Case {
    bool to_watchdog;  // WatchdogIn link, else WatchdogOut
    Kind kind;
    protocol::id_t id;
    std::string text;
  };
  const std::vector<Case> cases = {
      {true, kIPCEvent, 5, "Unknow IPC event received"},
      {true, kIPCEvent, 0, "Unknow IPC event received"},
      {true, kIPCCommand, 1, "Unknow IPC comannd received"},
      {true, kCommand, 1, "Commands are not allowed by interface"},
      {true, kEvent, 1, "Events are not allowed by interface"},
      {false, kIPCEvent, 3, "Unknow IPC event received"},
      {false, kIPCCommand, 2, "Unknow IPC comannd received"},
      {false, kCommand, 1, "Commands are not allowed by interface"},
      {false, kEvent, 2, "Events are not allowed by interface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.to_watchdog ? " on WatchdogIn" : " on WatchdogOut"));
    log.Clear();
    const protocol::IAsyncClientP& client =
        c.to_watchdog ? to_watchdog.Client() : to_supervisor.Client();
    auto done = log.Outcome("sent");
    auto result = [this](const ConstContainerPtr&) { log.Add("sent result"); };
    switch (c.kind) {
      case kCommand: client->SendCommand(0, c.id, 0, 0, nullptr, result, done); break;
      case kEvent: client->SendEvent(0, c.id, 0, 0, nullptr, done); break;
      case kIPCCommand: client->SendIPCCommand(c.id, nullptr, result, done); break;
      case kIPCEvent: client->SendIPCEvent(c.id, nullptr, done); break;
    }
    log.WaitFor("sent 7 receive error");
    EXPECT_THAT(log.Lines(), ElementsAre((c.to_watchdog ? "in: OnError 7 " : "out: OnError 7 ") + c.text,
                                         "sent 7 receive error"));
  }
}

// Fields of the bodies as an older or broken peer might leave them out.
struct CommandErrorWithoutMessage {
  int type = 1;
  FABRIC_STRUCT(CommandErrorWithoutMessage, (1, 1), FABRIC_FIELD_N(type, 1).SinceMinor(1))
};
struct ResultDataWithoutError {
  long long taskProcessId = 5;
  FABRIC_STRUCT(ResultDataWithoutError, (1, 1), FABRIC_FIELD_N(taskProcessId, 1).SinceMinor(1))
};

template <class T>
ConstContainerPtr BodyOf(const T& value) {
  auto body = protocol::create_container();
  protocol::def_serialize(value, body);
  return body;
}

// A body that lacks a required tag, or no body at all: code 5 to the
// receiver's handler ("Can`t deserialize:" and why) and to the sender, and the
// handler operation is not called.
TEST_F(WatchdogTest, UnreadableBodiesAreCode5OnBothSides) {
  struct Case {
    bool to_watchdog;
    protocol::id_t event_id;
    ConstContainerPtr body;
  };
  const std::vector<Case> cases = {
      {true, WatchdogInEvents::InitResult, BodyOf(CommandErrorWithoutMessage())},
      {true, WatchdogInEvents::StartTaskProcess, nullptr},
      {true, WatchdogInEvents::StopTaskProcess, protocol::create_container()},
      {false, WatchdogOutEvents::TaskStarted, BodyOf(ResultDataWithoutError())},
      {false, WatchdogOutEvents::TaskFinished, BodyOf(CommandErrorWithoutMessage())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.to_watchdog ? "WatchdogIn" : "WatchdogOut") + " event " +
                 std::to_string(c.event_id));
    log.Clear();
    const protocol::IAsyncClientP& client =
        c.to_watchdog ? to_watchdog.Client() : to_supervisor.Client();
    client->SendIPCEvent(c.event_id, c.body, log.Outcome("sent"));
    log.WaitFor("sent 5 receive error");
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], StartsWith(std::string(c.to_watchdog ? "in" : "out") +
                                     ": OnError 5 Can`t deserialize:"));
    EXPECT_GT(lines[0].size(), std::string("out: OnError 5 Can`t deserialize:").size());
  }
}

TEST_F(WatchdogTest, PingIgnoresItsBody) {
  auto garbage = protocol::create_container();
  garbage->Set(fabric::Serialization::Tag(3, L"3"), std::wstring(L"anything"));
  to_watchdog.Client()->SendIPCEvent(WatchdogInEvents::Ping, garbage, log.Outcome("sent"));
  to_watchdog.Client()->SendIPCEvent(WatchdogInEvents::Ping, nullptr, log.Outcome("sent"));
  log.WaitFor("sent 0", 2);
  EXPECT_EQ(log.CountOf("in: Ping"), 2u);
  EXPECT_EQ(log.Lines().size(), 4u);
}

TEST_F(WatchdogTest, FailingHandlersAreAnsweredWithStatus5) {
  watchdog->ping_fails = true;
  to_watchdog.Events().Ping(log.Outcome("sent Ping"));
  log.WaitFor("sent Ping 5 receive error");
  EXPECT_EQ(log.CountOf("in: OnError 5 ping handler failed"), 1u);

  supervisor->stop = WatchdogOutRecorder::Stop::kThrow;
  to_supervisor.Commands().StopSupervisor([this](const S::CommandError&) { log.Add("reply"); },
                                          log.Outcome("StopSupervisor failed"));
  log.WaitFor("StopSupervisor failed 5 receive error");
  EXPECT_EQ(log.CountOf("out: OnError 5 stop handler failed"), 1u);
  EXPECT_EQ(log.CountOf("reply"), 0u);
}

// StopSupervisor replied to later from another thread, twice: the second
// reply is refused and only the first reaches the watchdog.
TEST_F(WatchdogTest, StopSupervisorRepliedLaterAndOnlyOnce) {
  supervisor->stop = WatchdogOutRecorder::Stop::kHold;
  to_supervisor.Commands().StopSupervisor(
      [this](const S::CommandError& reply) { log.Add("reply " + std::to_string(reply.type)); },
      log.Outcome("StopSupervisor failed"));
  log.WaitFor("out: StopSupervisor held");
  auto reply = supervisor->TakeHeld();
  std::thread([reply] {
    reply(S::CommandError(ErrorType::Ok));
    reply(S::CommandError(ErrorType::ExecutionError));
  }).join();
  log.WaitFor("reply 1");
  log.WaitFor("out: OnError 6 Can`t find unique_id in queue");
  // Another message after the refused reply still gets through.
  to_supervisor.Events().TaskStarted(S::ResultData(3, S::CommandError()), log.Outcome("sent"));
  log.WaitFor("sent 0");
  EXPECT_EQ(log.CountOf("reply 1"), 1u);
  EXPECT_EQ(log.CountOf("StopSupervisor failed"), 0u);
}

// The big watchdog's end of the WatchdogOut link goes away while the
// supervisor still owes a reply: the supervisor hears the peer closed, and the
// late reply is reported instead of sent.
TEST_F(WatchdogTest, ReplyAfterTheWatchdogHasGone) {
  supervisor->stop = WatchdogOutRecorder::Stop::kHold;
  to_supervisor.Commands().StopSupervisor([](const S::CommandError&) {}, nullptr);
  log.WaitFor("out: StopSupervisor held");
  out_link.first->Shutdown();
  log.WaitFor("out: OnError 2");
  supervisor->TakeHeld()(S::CommandError());
  EXPECT_EQ(log.CountOf("out: OnError 1 Connection has been already closed by client"), 1u);
}

// The supervisor's end of the WatchdogOut link goes away while the watchdog
// waits for StopSupervisor: its request fails with code 2 (peer closed).
TEST_F(WatchdogTest, WaitingRequestFailsWhenTheSupervisorHasGone) {
  supervisor->stop = WatchdogOutRecorder::Stop::kHold;
  to_supervisor.Commands().StopSupervisor([this](const S::CommandError&) { log.Add("reply"); },
                                          log.Outcome("StopSupervisor failed"));
  log.WaitFor("out: StopSupervisor held");
  out_link.second->Shutdown();
  log.WaitFor("StopSupervisor failed 2");
  EXPECT_EQ(log.CountOf("reply"), 0u);
}

// Messages from several threads on both links at once.
TEST_F(WatchdogTest, SendersOnSeveralThreads) {
  const int kPerThread = 100;
  auto pings = [&] {
    for (int i = 0; i < kPerThread; ++i) to_watchdog.Events().Ping(log.Outcome("ping"));
  };
  auto started = [&] {
    for (int i = 0; i < kPerThread; ++i)
      to_supervisor.Events().TaskStarted(S::ResultData(i, S::CommandError()),
                                         log.Outcome("started"));
  };
  std::thread a(pings), b(pings), c(started);
  a.join();
  b.join();
  c.join();
  log.WaitFor("ping 0", 2 * kPerThread);
  log.WaitFor("started 0", kPerThread);
  EXPECT_EQ(log.CountOf("in: Ping"), 2u * kPerThread);
  EXPECT_EQ(log.Lines().size(), 6u * kPerThread);  // no error anywhere
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
