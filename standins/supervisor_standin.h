// A stand-in supervisor: the supervisor's real control-command server on a
// local socket, with a handler that plays the part the control tool needs
// (the business-logic address of application 1415, and the registration,
// removal, start and stop of application 1415 as a registry of one) and
// refuses the rest.
// It stands in until the real supervisor runs the stand-in product itself.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Loom/supervisor_protocol/sv_commands.h"
#include "libnet/acceptor.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "supervisor/src/supervisor/protocol/supervisor_server.h"

namespace Standins {

class SupervisorStandin {
 public:
  using ErrorType = Loom::Supervisor::Protocol::ErrorType::Type;

  // Listens on `path` and serves at once; GetBLAddress of product 1415
  // answers `bl_address`. Throws std::runtime_error when it cannot listen.
  SupervisorStandin(const std::string& path, const std::string& bl_address);
  ~SupervisorStandin();
  SupervisorStandin(const SupervisorStandin&) = delete;
  SupervisorStandin& operator=(const SupervisorStandin&) = delete;

  // GetBLAddress answers this outcome from now on (Ok: the address).
  void SetBLAddressOutcome(ErrorType outcome);
  void SetBLAddress(const std::string& bl_address);
  int BLAddressRequests() const;

  // The product commands (RegisterProduct, UnregisterProduct, StartProduct,
  // StopProduct) play a registry of application 1415 as the supervisor
  // keeps it: register answers ProductAlreadyExists when it is there, and
  // starts it when its autostart flag is set; the others answer
  // ProductNotFound when it is not there; start answers
  // ProductAlreadyStarted when it runs; stop of a stopped application
  // succeeds. Another identifier is ProductNotFound. `command` answers
  // `outcome` instead, changing nothing, until scripted Ok again.
  void SetProductOutcome(Loom::Supervisor::Commands::Id command, ErrorType outcome);
  // What RegisterProduct stored, while registered.
  std::optional<Loom::Supervisor::Settings::ProductData> Product() const;
  bool ProductStarted() const;
  // The product commands received, in order.
  std::vector<Loom::Supervisor::Commands::Id> ProductCommands() const;

 private:
  class Handler;
  struct State {
    mutable std::mutex mutex;
    std::string bl_address;
    ErrorType outcome;
    int requests = 0;
    std::map<Loom::Supervisor::Commands::Id, ErrorType> product_outcomes;
    std::optional<Loom::Supervisor::Settings::ProductData> product;
    bool started = false;
    std::vector<Loom::Supervisor::Commands::Id> product_commands;
  };

  std::shared_ptr<State> state_;
  std::shared_ptr<Net::Manager> manager_;
  std::shared_ptr<Net::LocalSocket> listener_;
  std::unique_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  std::thread loop_;
};

}  // namespace Standins
