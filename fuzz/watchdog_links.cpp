// The two watchdog links' messages as their receivers' servers take them
// apart (supervisor/src/supervisor/protocol): WatchdogIn as the big watchdog
// serves it, WatchdogOut as the main supervisor serves it, each called as
// the request server calls it, with a handler that only checks what it is
// given. The input: one byte for the link (low bit) and the request's kind
// (next two bits: IPC event, IPC command, plain event, plain command), one
// byte for the identifier (below 8 that number, otherwise the next 8 bytes),
// then the body's bytes, read as the request server reads a body (an empty
// pointer when they hold no container).
//
// A body the server reads must write and read back equal: what the big
// watchdog starts, and what the main supervisor records of a task, is what
// the sender meant. Refusals (unknown ids, unreadable bodies) go to OnError.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Loom/protocol/payload.h"
#include "fuzz/fuzz_target.h"
#include "supervisor/src/supervisor/protocol/watchdog_in.h"
#include "supervisor/src/supervisor/protocol/watchdog_out.h"

namespace fuzz::watchdog_links {
namespace {

namespace S = Loom::Supervisor::Settings;
using Loom::protocol::id_t;

// The servers turn what a handler throws into an answer of status 5, so
// the handlers note what they found and the target raises it afterwards.
struct Findings {
  std::string first;
  void Note(bool ok, const std::string& what) {
    if (!ok && first.empty()) first = what;
  }
};

template <class Body>
void CheckRoundTrip(Findings& findings, const Body& body, const char* what) {
  auto container = Loom::protocol::create_container();
  Loom::protocol::def_serialize(body, container);
  Body again;
  Loom::protocol::def_deserialize(again, container);
  findings.Note(again == body, std::string(what) + ": the body read back differs");
}

class BigWatchdog : public Loom::Supervisor::IWatchdogInAsyncHandlers {
 public:
  explicit BigWatchdog(Findings& findings) : findings_(findings) {}
  void CommandStop(std::function<void()>) override {
    findings_.Note(false, "WatchdogIn: no message calls CommandStop");
  }
  void IPCEventStartTaskProcess(const S::WatchdogStartTaskData& request) override {
    CheckRoundTrip(findings_, request, "StartTaskProcess");
  }
  void IPCEventStopTaskProcess(const S::TaskProcessIdData& request) override {
    CheckRoundTrip(findings_, request, "StopTaskProcess");
  }
  void IPCEventInitResult(const S::CommandError& result) override {
    CheckRoundTrip(findings_, result, "InitResult");
  }
  void IPCEventPing() override {}
  void OnError(const Loom::protocol::Error& error) override {
    findings_.Note(error.Code() != 0, "WatchdogIn: OnError with code 0");
  }

 private:
  Findings& findings_;
};

class MainSupervisor : public Loom::Supervisor::IWatchdogOutAsyncHandlers {
 public:
  explicit MainSupervisor(Findings& findings) : findings_(findings) {}
  void CommandStop(std::function<void()>) override {
    findings_.Note(false, "WatchdogOut: no message calls CommandStop");
  }
  void IPCCommandStopSupervisor(StopSupervisorReply reply) override { reply(S::CommandError()); }
  void IPCEventTaskFinished(const S::ResultData& result) override {
    CheckRoundTrip(findings_, result, "TaskFinished");
  }
  void IPCEventTaskStarted(const S::ResultData& result) override {
    CheckRoundTrip(findings_, result, "TaskStarted");
  }
  void OnError(const Loom::protocol::Error& error) override {
    findings_.Note(error.Code() != 0, "WatchdogOut: OnError with code 0");
  }

 private:
  Findings& findings_;
};

template <class Server>
void Serve(Server& server, int kind, id_t id, const fabric::Serialization::ConstContainerPtr& body) {
  switch (kind) {
    case 0:
      server.OnIPCEvent(id, 9, body);
      break;
    case 1:
      server.OnIPCCommand(id, 9, body);
      break;
    case 2:
      server.OnEvent(0, id, 7, 8, 9, body);
      break;
    default:
      server.OnCommand(0, id, 7, 8, 9, body);
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input in(data, size);
  const std::uint8_t link = in.Byte();
  const std::uint8_t small = in.Byte();
  const id_t id = small < 8 ? small : in.Number<std::uint64_t>();
  const std::string bytes = in.Rest();
  const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
  const fabric::Serialization::ConstContainerPtr body =
      Loom::protocol::create_container(first, first + bytes.size());
  const int kind = (link >> 1) & 3;
  Findings findings;
  // No transport: the answers go nowhere, as on a link already closed.
  if (link & 1) {
    auto server = Loom::Supervisor::WatchdogOut<Loom::protocol::AsyncServer>::Start(
        CommonFiles::Transport::AsyncTransportWeakP(), std::make_shared<MainSupervisor>(findings));
    Serve(*server, kind, id, body);
  } else {
    auto server = Loom::Supervisor::WatchdogIn<Loom::protocol::AsyncServer>::Start(
        CommonFiles::Transport::AsyncTransportWeakP(), std::make_shared<BigWatchdog>(findings));
    Serve(*server, kind, id, body);
  }
  Check(findings.first.empty(), findings.first);
  return 0;
}

}  // namespace fuzz::watchdog_links
