// The stand-in product's serving side: a listening local socket served by a
// poll loop on a thread of its own; every accepted connection gets a protocol
// server that hands each command to the first service that takes it. A
// command no service takes is answered with status 5 (processing error).
//
// A command that a service takes as long (IService::Long: a scan of named
// files) is served on a worker thread of its own and answered from there,
// so that the loop goes on serving the other connections meanwhile, as a
// product at work answers its other clients.
//
// Failures can be scripted per command identifier, for the next `times`
// requests with that identifier (every request when `times` is 0): refuse
// (answer with a result type and message, for the services that read a
// FailureScript), fail (answer with a protocol status and no body) or close
// the connection without an answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Loom/protocol/async_server.h"
#include "bl_iface/bl_types.h"
#include "common_files/mutex.h"
#include "standins/local_serving_loop.h"

namespace Standins {

using Loom::protocol::id_t;

struct Failure {
  enum Kind { Refuse, Status, Close } kind = Refuse;
  BLIface::Settings::CommandError refusal;  // Refuse: the outcome the answer carries
  Loom::protocol::Error::type_t status = Loom::protocol::Error::ProcessingError;  // Status
};

class FailureScript {
 public:
  void Add(id_t command, const Failure& failure, unsigned times = 1);
  void Clear();
  // The failure for this request of `command`, consuming one of its times.
  std::optional<Failure> Take(id_t command);

 private:
  struct Entry {
    id_t command;
    Failure failure;
    unsigned left;  // 0: every time
  };
  CommonFiles::Mutex mutex_;
  std::vector<Entry> entries_ GUARDED_BY(mutex_);
};

// One decoded command and the way to answer it.
struct Command {
  id_t protocol_id, id, task_id, runtime_task_id;
  fabric::Serialization::ConstContainerPtr payload;  // empty when none or unreadable
};

// Thrown by a service's Serve: the command is answered with `status` and no
// body, as a service says what its reply has no room for.
struct StatusAnswer {
  Loom::protocol::Error::type_t status;
};

class IService {
 public:
  virtual ~IService() = default;
  // The body of the answer to `command` (status 0), or nothing when this
  // service does not take it. `refusal` is set when the script refuses the
  // command: the service answers with that outcome. Throwing StatusAnswer
  // answers its status; anything else thrown (an unreadable request)
  // answers status 5.
  virtual std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) = 0;
  // Whether serving `command` may take long: it is then served off the loop.
  virtual bool Long(const Command&) const { return false; }
};

class StandinServer {
 public:
  // Listens on `path` and serves at once. Throws std::runtime_error when the
  // socket cannot listen.
  StandinServer(const std::string& path, std::vector<std::shared_ptr<IService>> services);
  // The loop stops and its thread is joined, then the workers of long
  // commands (whose services should have been told to finish:
  // Product::Close); open connections are dropped.
  ~StandinServer();

  FailureScript& Script() { return script_; }

  // Blocks until the loop ends (Stop from another thread or a signal handler).
  void Wait();
  void Stop();

  // The connections still open (LocalServingLoop::Connections).
  std::size_t Connections() const { return loop_.Connections(); }

 private:
  class Connection;

  // Serves `command` with the first service that takes it and answers it.
  void Answer(const std::shared_ptr<Loom::protocol::AsyncServer>& server, id_t unique_id,
              const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal);
  // Runs `work` on a worker thread; joins the ones that have ended.
  void RunLong(std::function<void()> work);

  std::vector<std::shared_ptr<IService>> services_;
  FailureScript script_;
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  CommonFiles::Mutex workers_mutex_;
  std::vector<Worker> workers_ GUARDED_BY(workers_mutex_);
  LocalServingLoop loop_;  // last: it serves with the members above and ends first
};

}  // namespace Standins
