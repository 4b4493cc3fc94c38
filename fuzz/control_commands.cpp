// Fuzz target: the supervisor's control commands as its control socket takes
// them from any local client. The first byte picks the command (one of the
// thirteen, or an id that is none), the second whether the caller is root or
// the service's account; the rest is the request's payload behind a valid
// command header. The control-command server decodes it and hands it to a
// handler; whatever the bytes, the request is answered exactly once, with its
// command id and unique id, and a request that decoded encodes into one that
// decodes equal.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Loom/protocol/payload.h"
#include "Loom/protocol/testing/memory_async_transport.h"
#include "supervisor/src/supervisor/protocol/supervisor_server.h"

namespace fuzz::control_commands {

namespace {

namespace S = Loom::Supervisor::Settings;
using Loom::Supervisor::PeerCredentials;
using Loom::protocol::id_t;

// Every command, and two ids that are none.
const id_t kCommands[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0xFFFFFFFFull, 0, 13};

template <class Request>
void CheckRoundTrip(const Request& request) {
  auto container = Loom::protocol::create_container();
  Loom::protocol::def_serialize(request, container);
  Request again;
  Loom::protocol::def_deserialize(again, container);
  Check(again == request, "a decoded request encodes into one that decodes equal");
}

// Answers every command at once with the default reply of its type.
class Handler : public Loom::Supervisor::ISupervisorAsyncHandlers {
 public:
#define FUZZ_CONTROL_OP(Name, Request, Reply)                                               \
  void Name(const PeerCredentials&, id_t, id_t, const Request& request, ReplyFn<Reply> reply) \
      override {                                                                            \
    CheckRoundTrip(request);                                                                \
    reply(Reply());                                                                         \
  }
  FUZZ_CONTROL_OP(CommandStartTaskProcess, S::StartTaskProcessData, S::ResultData)
  FUZZ_CONTROL_OP(CommandStopTaskProcess, S::TaskProcessIdData, S::CommandError)
  FUZZ_CONTROL_OP(CommandGetTaskProcessList, S::ProductIdData, S::TaskListResultData)
  FUZZ_CONTROL_OP(CommandRegisterProduct, S::ProductData, S::CommandError)
  FUZZ_CONTROL_OP(CommandUnregisterProduct, S::ProductIdData, S::CommandError)
  FUZZ_CONTROL_OP(CommandGetBLAddress, S::ProductIdData, S::BLAddress)
  FUZZ_CONTROL_OP(CommandStartProduct, S::ProductIdData, S::CommandError)
  FUZZ_CONTROL_OP(CommandStopProduct, S::ProductIdData, S::CommandError)
  FUZZ_CONTROL_OP(CommandGetProductSettings, S::ProductIdData, S::ProductResultData)
  FUZZ_CONTROL_OP(CommandSetProductSettings, S::ProductData, S::CommandError)
  FUZZ_CONTROL_OP(CommandGetProductState, S::ProductIdData, S::TaskProcessStateData)
#undef FUZZ_CONTROL_OP
  void CommandGetProductList(const PeerCredentials&, id_t, id_t,
                             ReplyFn<S::ProductListResultData> reply) override {
    reply(S::ProductListResultData());
  }
  // A refusal answers with a body, success without one: both ways are taken.
  void CommandStop(const PeerCredentials& peer, ReplyFn<S::CommandError> reply) override {
    reply(peer.uid == 0 ? S::CommandError()
                        : S::CommandError(Loom::Supervisor::Protocol::ErrorType::AccessDenied));
  }
  void OnError(const Loom::protocol::Error&) override {}
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  UseUtf8Locale();
  const id_t command = kCommands[data[0] % (sizeof kCommands / sizeof kCommands[0])];
  PeerCredentials peer;
  peer.pid = 4242;
  peer.uid = data[1] % 2 == 0 ? 0 : 65534;
  peer.gid = peer.uid;
  const id_t unique_id = 0x0102030405060708ull;

  Loom::protocol::CommandReq header;
  header.id = command;
  header.unique_id = unique_id;
  header.protocol_id = 0;
  std::vector<unsigned char> packet = *Loom::protocol::Serialize(header, nullptr);
  packet.insert(packet.end(), data + 2, data + size);

  auto transport = std::make_shared<Loom::protocol::testing::MemoryAsyncTransport>();
  auto server =
      Loom::Supervisor::Supervisor<Loom::protocol::AsyncServer>::Start(
          transport, std::make_shared<Handler>(), peer);
  transport->Deliver(packet);

  Check(transport->sent.size() == 1, "every request is answered exactly once");
  const std::vector<unsigned char>& answer = transport->sent.front();
  const unsigned char* cursor = answer.data();
  const unsigned char* end = cursor + answer.size();
  Loom::protocol::RespParams response;
  Check(Loom::protocol::DeserializeEnum<Loom::protocol::ReqType::Type>(cursor, end) ==
            Loom::protocol::ReqType::CommandResp,
        "a command is answered with a command answer");
  Loom::protocol::Deserialize(response, cursor, end);
  Check(response.id == command && response.unique_id == unique_id,
        "the answer names the request");
  transport->Fail(CommonFiles::Transport::Error(CommonFiles::Transport::ErrorReason::PeerClosed,
                                                "closed"));
  return 0;
}

}  // namespace fuzz::control_commands
