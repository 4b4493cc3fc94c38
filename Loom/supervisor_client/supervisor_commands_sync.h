// The blocking client of the supervisor's control commands: each call sends
// one command request and waits, without limit, for its answer, which it reads
// into the caller's reply object.
#pragma once

#include "Loom/protocol/sync_client.h"
#include "Loom/supervisor_protocol/sv_commands.h"
#include "Loom/supervisor_protocol/sv_types.h"
#include "common_files/transport/sync_transport.h"

namespace Loom {
namespace Supervisor {

// The command stub. Every request carries protocol id 0, the command's id and
// the two ids given here (0 and 0 for the supervisor's callers).
//
// Failures throw and leave the reply without a defined value: the transport's
// own exception; protocol::Error 7 "Mismatch type of answer", 6 "Received cmd
// id don`t match to expected cmd id", the answer's non-zero status with an
// empty text, 7 "Internal data deserialize error" for a short answer or an
// answer without a readable body; the serialization framework's error for a
// reply that cannot be read. A command the supervisor refuses is no exception:
// its reply comes back with an error type other than Ok, which callers check.
//
// Calls from several threads are serialized by the request client's lock.
class SupervisorCommandsSync {
 public:
  SupervisorCommandsSync(unsigned long long first_id, unsigned long long second_id,
                         protocol::ISyncClientP client);

  void GetBLAddress(const Settings::ProductIdData& request, Settings::BLAddress& reply);
  void RegisterProduct(const Settings::ProductData& request, Settings::CommandError& reply);
  void UnregisterProduct(const Settings::ProductIdData& request, Settings::CommandError& reply);
  void StartProduct(const Settings::ProductIdData& request, Settings::CommandError& reply);
  void StopProduct(const Settings::ProductIdData& request, Settings::CommandError& reply);
  void GetTaskProcessList(const Settings::ProductIdData& request,
                          Settings::TaskListResultData& reply);
  void GetProductSettings(const Settings::ProductIdData& request,
                          Settings::ProductResultData& reply);
  // Sends an empty container as the body.
  void GetProductList(Settings::ProductListResultData& reply);
  void GetProductState(const Settings::ProductIdData& request,
                       Settings::TaskProcessStateData& reply);
  // Sends an empty container; returns once the answer's status is 0, whatever
  // its body holds.
  void Stop();
  // The same, reading the outcome: a body that holds a CommandError is a
  // refusal (AccessDenied for a caller that may not stop the supervisor); an
  // empty body, what a supervisor answers that stops, is Ok.
  void Stop(Settings::CommandError& reply);

 private:
  template <class Request, class Reply>
  void Send(Commands::Id command, const Request& request, Reply& reply);

  unsigned long long first_id_;
  unsigned long long second_id_;
  protocol::ISyncClientP client_;
};

// The callers' client object on a connected blocking transport to the
// supervisor's listening socket.
template <>
class Supervisor<protocol::SyncClient> {
 public:
  // Creates a SyncClient on `transport`, which it shares, and the stub with
  // ids 0 and 0 over it.
  explicit Supervisor(CommonFiles::Transport::SyncTransportP transport);

  SupervisorCommandsSync& Commands() { return commands_; }
  const protocol::ISyncClientP& Client() const { return client_; }

 private:
  // Declared first so that the stub goes first.
  protocol::ISyncClientP client_;
  SupervisorCommandsSync commands_;
};

}  // namespace Supervisor
}  // namespace Loom
