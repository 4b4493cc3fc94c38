// The supervisor's answers to its control commands, decoded through the
// blocking command stub (Loom/supervisor_client) as the supervisor control
// tool, the control tool and the desktop client use it. The first byte picks
// the command; its answer comes from the rest (fuzz/scripted_peer.h). A reply
// either fails with the stub's documented errors or is read whole, and then
// written and read back it must compare equal: what a client accepted is a
// value it can pass on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Loom/protocol/error.h"
#include "Loom/protocol/payload.h"
#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "common_files/exception.h"
#include "common_files/transport/error.h"
#include "fabric/error/error.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scripted_peer.h"

namespace fuzz::supervisor_replies {
namespace {

namespace S = Loom::Supervisor::Settings;
using Loom::Supervisor::SupervisorCommandsSync;

template <class Reply>
void CheckRoundTrip(const Reply& reply, const char* what) {
  auto body = Loom::protocol::create_container();
  Loom::protocol::def_serialize(reply, body);
  Reply again;
  Loom::protocol::def_deserialize(again, body);
  Check(again == reply, std::string(what) + ": the reply read back differs");
}

// Sends the command, then checks what its reply read.
template <class Reply, class Call>
void Run(const char* what, Call call) {
  Reply reply;
  try {
    call(reply);
  } catch (const Loom::protocol::Error&) {
    return;  // the exchange: type, id, status, a short or bodyless answer
  } catch (const CommonFiles::Transport::Error&) {
    return;  // the peer hung up
  } catch (const fabric::Error&) {
    return;  // a reply that cannot be read
  }
  CheckRoundTrip(reply, what);
}

using Command = std::function<void(SupervisorCommandsSync&)>;

const std::vector<Command>& Commands() {
  const S::ProductIdData product(1415);
  static const std::vector<Command> all = {
      [product](SupervisorCommandsSync& c) {
        Run<S::BLAddress>("GetBLAddress", [&](auto& r) { c.GetBLAddress(product, r); });
      },
      [](SupervisorCommandsSync& c) {
        S::ProductData data;
        data.productId = 1415;
        data.path = L"/opt/bl";
        Run<S::CommandError>("RegisterProduct", [&](auto& r) { c.RegisterProduct(data, r); });
      },
      [product](SupervisorCommandsSync& c) {
        Run<S::CommandError>("UnregisterProduct", [&](auto& r) { c.UnregisterProduct(product, r); });
      },
      [product](SupervisorCommandsSync& c) {
        Run<S::CommandError>("StartProduct", [&](auto& r) { c.StartProduct(product, r); });
      },
      [product](SupervisorCommandsSync& c) {
        Run<S::CommandError>("StopProduct", [&](auto& r) { c.StopProduct(product, r); });
      },
      [product](SupervisorCommandsSync& c) {
        Run<S::TaskListResultData>("GetTaskProcessList",
                                   [&](auto& r) { c.GetTaskProcessList(product, r); });
      },
      [product](SupervisorCommandsSync& c) {
        Run<S::ProductResultData>("GetProductSettings",
                                  [&](auto& r) { c.GetProductSettings(product, r); });
      },
      [](SupervisorCommandsSync& c) {
        Run<S::ProductListResultData>("GetProductList", [&](auto& r) { c.GetProductList(r); });
      },
      [product](SupervisorCommandsSync& c) {
        Run<S::TaskProcessStateData>("GetProductState",
                                     [&](auto& r) { c.GetProductState(product, r); });
      },
      [](SupervisorCommandsSync& c) {
        Run<S::CommandError>("Stop", [&](auto& r) { c.Stop(r); });
      },
      [](SupervisorCommandsSync& c) {
        // Only the status counts; a reply object is not read.
        Run<S::CommandError>("Stop without a reply", [&](auto&) { c.Stop(); });
      },
  };
  return all;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input in(data, size);
  const Command& command = Commands()[in.Byte() % Commands().size()];
  Loom::Supervisor::Supervisor<Loom::protocol::SyncClient> supervisor(
      std::make_shared<ScriptedPeer>(in));
  command(supervisor.Commands());
  return 0;
}

}  // namespace fuzz::supervisor_replies
