// The main supervisor: the process below the big watchdog that does the
// service's work. It opens the registry (clearing the business-logic and
// task-process rows of earlier runs), starts the registered products, serves
// the control commands on one worker thread, reports its start to the big
// watchdog and pings it every 5 seconds, and on StopSupervisor stops every
// product, answers the Stop command that asked (if any) and ends, removing
// the control socket's file it made.
//
// Links to the big watchdog: two connected local sockets, one per direction.
// On in_fd the main supervisor sends WatchdogIn events (InitResult, Ping,
// task process starts and stops); on out_fd it serves WatchdogOut messages
// (TaskStarted, TaskFinished, StopSupervisor). Any failure of either link
// stops the main supervisor.
//
// Control clients are accepted only from root, the service's configured
// user, or members of its configured group (the kernel's record of the
// peer); the listening socket is given to that user and group with mode
// 0660. What each may ask is decided per command (service/commands_handler.h).
// The control connections are capped, admitted per user with reserves for
// root and the service's user (service/control_connections.h, limits in
// service/control_limits.h); a connection whose request stops half way, or
// that does not read its answers, is closed after a while, an idle one only
// when a newcomer finds no slot.
#pragma once

#include <sys/stat.h>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "common_files/mutex.h"
#include "libnet/async_transport.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"
#include "supervisor/src/supervisor/config/app_info_config.h"
#include "supervisor/src/supervisor/config/supervisor_config.h"
#include "supervisor/src/supervisor/process/service_folder.h"
#include "supervisor/src/supervisor/process_manager/task_process_manager.h"
#include "supervisor/src/supervisor/product/product_manager.h"
#include "supervisor/src/supervisor/protocol/supervisor_server.h"
#include "supervisor/src/supervisor/service/control_connections.h"
#include "supervisor/src/supervisor/service/net_server.h"
#include "supervisor/src/supervisor/signals/supervisor_signals.h"
#include "supervisor/src/supervisor/storage/storage.h"

namespace Loom {
namespace Supervisor {

// The outcome of knocking at a listening address.
enum class ListenerProbe {
  Answering,     // a listener took the connection
  NotListening,  // no socket file, or nobody listens on it
  NotAnswering,  // a listener whose backlog stayed full for the whole time-out
};

// Connects to `path` without blocking, retrying a full backlog until
// `timeout` has passed. Throws Net::Error for an address that cannot be made
// or a socket that cannot be created.
ListenerProbe ProbeListener(const std::string& path, std::chrono::milliseconds timeout);

// Whether a control client may command the supervisor: root, the service's
// user, or a member of the service's group (its own group or one of its
// supplementary groups, `peer.groups`).
bool PeerMayControl(const PeerCredentials& peer, int user, int group);

class supervisor {
 public:
  // Process-wide, filled by the entry point before any thread or child
  // process exists, read-only afterwards.
  static std::shared_ptr<SupervisorConfig> svr_config_;
  static std::shared_ptr<IAppInfoConfig> appinfo_config_;

  // How long the already-started probe waits for a listener that does not
  // accept.
  static constexpr std::chrono::milliseconds kProbeTimeout{2000};
  // Seconds between two pings of the big watchdog.
  static constexpr int kPingPeriod = 5;

  // Builds the running supervisor from the process-wide configuration.
  // Throws std::runtime_error "Supervisor is already started" when a
  // listener answers at ListenAddress, "Supervisor initialization error:
  // <text>" when the probe cannot be made, and what the registry, the
  // product manager and the listening socket throw. Ends the process with
  // status 1 when the listening socket's owner or mode cannot be set.
  supervisor(int out_fd, int in_fd);
  ~supervisor();
  supervisor(const supervisor&) = delete;
  supervisor& operator=(const supervisor&) = delete;

  // Serves until the shutdown is complete.
  void run(bool restarted);

  // The first StopSupervisor starts the shutdown thread; later ones change
  // nothing. Any thread.
  void HandleSignal(const StopSupervisor& signal);

  void Ping();
  void OnDelivered(const protocol::Error& error);
  void OnConnect(std::shared_ptr<Net::LocalSocket> socket, std::weak_ptr<Net::IPoller> loop,
                 std::shared_ptr<IStorage> storage);
  void OnError(const std::string& text);

  // What the control connections hold together (requests buffered, answers
  // queued), now and at most so far, against the control socket's budget.
  const Net::ServerBudget& ControlBudget() const { return *control_budget_; }

 private:
  typedef Loom::Signal::HandlerWrapper<supervisor, StopSupervisor> StopHandler;

  void ProcessShutdown(const StopSupervisor::Callback& callback);
  void JoinShutdown();
  // Removes the control socket's file, when it is still the one bound here.
  void RemoveListenSocket();

  std::shared_ptr<StopHandler> stop_handler_;
  FolderEntry listen_;  // the control socket's folder, opened at the service's start
  std::optional<struct stat> listen_made_;  // the control socket's file as bind made it
  std::shared_ptr<ControlConnections> connections_;
  std::shared_ptr<Net::ServerBudget> control_budget_;  // what all control connections hold
  std::shared_ptr<Net::Manager> manager_;
  std::shared_ptr<IStorage> storage_;
  std::shared_ptr<ProductManager> product_manager_;
  std::unique_ptr<CNetServer> server_;
  WatchdogInClientP watchdog_in_;
  CommonFiles::Transport::AsyncTransportP watchdog_out_transport_;

  CommonFiles::Mutex shutdown_mutex_;
  bool shutdown_started_ GUARDED_BY(shutdown_mutex_) = false;
  std::thread shutdown_thread_;
};

// The main supervisor process: traces "Started", builds and runs the
// supervisor, traces "Stopped" and exits 0; a standard exception out of
// construction or run exits 1 ("FatalError:: <description>"), any other 2.
// The process-wide configuration must be set. Never returns.
[[noreturn]] void supervisor_main(int out_fd, int in_fd, bool restarted);

}  // namespace Supervisor
}  // namespace Loom
