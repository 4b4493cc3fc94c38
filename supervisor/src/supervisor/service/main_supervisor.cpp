#include "supervisor/src/supervisor/service/main_supervisor.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "Loom/trace/trace_setup.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "libnet/async_transport.h"
#include "libnet/error.h"
#include "libnet/loop_clock.h"
#include "libnet/timer_events.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"
#include "supervisor/src/supervisor/process/service_folder.h"
#include "supervisor/src/supervisor/protocol/watchdog_out.h"
#include "supervisor/src/supervisor/service/commands_handler.h"
#include "supervisor/src/supervisor/service/control_limits.h"
#include "supervisor/src/supervisor/service/start_failure.h"
#include "supervisor/src/supervisor/service/watchdog_out_handlers.h"

namespace Loom {
namespace Supervisor {

std::shared_ptr<SupervisorConfig> supervisor::svr_config_;
std::shared_ptr<IAppInfoConfig> supervisor::appinfo_config_;

namespace {

typedef spoor::Category<logger_main> MainLog;
typedef spoor::Category<logger_commands_server> CommandsLog;

// Control sockets: readable and writable by the service's user and group.
constexpr mode_t kListenSocketMode = 0660;
constexpr int kListenBacklog = 50;
constexpr unsigned kCommandWorkers = 1;
// Pause between two connects to a listener whose backlog is full.
constexpr std::chrono::milliseconds kProbeRetry{50};

std::string Describe(const std::exception& e) {
  if (auto* own = dynamic_cast<const CommonFiles::Exception*>(&e)) return own->Description();
  return e.what();
}

class PingCallback : public Net::Events::Callback {
 public:
  explicit PingCallback(supervisor* owner) : owner_(owner) {}
  bool Fire(int, void*) override {
    owner_->Ping();
    return true;
  }

 private:
  supervisor* owner_;
};

// A descriptor of the big watchdog's link, driven by `loop`.
CommonFiles::Transport::AsyncTransportP LinkTransport(int fd,
                                                      const std::shared_ptr<Net::Manager>& loop) {
  return Net::CreateAsyncServerTransport(
      std::make_shared<Net::LocalSocket>(nullptr, -1, -1, fd, false), loop);
}

[[noreturn]] void FailListenSocket(const char* what, const std::string& path) {
  const std::string reason = CommonFiles::Util::GetErrnoMsg(errno);
  SPOOR_TRACE(MainLog, spoor::TraceLevel::Fatal) << what << reason;
  TellStartFailure(what + path + ": " + reason);
  ::_exit(1);
}

}  // namespace

ListenerProbe ProbeListener(const std::string& path, std::chrono::milliseconds timeout) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path)
    throw Net::Error("Cannot make a local address of " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size());

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw Net::Error("socket(): " + CommonFiles::Util::GetErrnoMsg(errno), errno);
    int result;
    do {
      result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    const int error = result == 0 ? 0 : errno;
    ::close(fd);
    if (result == 0) return ListenerProbe::Answering;
    // A local socket whose listener does not accept fills its backlog; a
    // non-blocking connect then fails with EAGAIN instead of waiting.
    if (error != EAGAIN && error != EINPROGRESS) return ListenerProbe::NotListening;
    if (std::chrono::steady_clock::now() >= deadline) return ListenerProbe::NotAnswering;
    std::this_thread::sleep_for(kProbeRetry);
  }
}

bool PeerMayControl(const PeerCredentials& peer, int user, int group) {
  return peer.uid == 0 || static_cast<int>(peer.uid) == user ||
         static_cast<int>(peer.gid) == group ||
         std::any_of(peer.groups.begin(), peer.groups.end(),
                     [group](gid_t one) { return static_cast<int>(one) == group; });
}

supervisor::supervisor(int out_fd, int in_fd)
    : stop_handler_(std::make_shared<StopHandler>(this)) {
  const SupervisorConfig& config = *svr_config_;
  const IAppInfoConfig& appinfo = *appinfo_config_;

  // The socket's folder was opened once, at the service's start: whatever
  // its path names now, the socket is looked for and made in that folder.
  listen_ = EntryFor(service_files().listen_socket, config.ListenAddress);
  const FolderEntry& listen = listen_;
  ListenerProbe probe;
  try {
    probe = ProbeListener(listen.folder->Through(listen.name), kProbeTimeout);
  } catch (const Net::Error& e) {
    throw std::runtime_error(std::string("Supervisor initialization error: ") + e.what());
  }
  if (probe == ListenerProbe::Answering) throw std::runtime_error("Supervisor is already started");
  // Nobody answers there: a socket at the name is a listener's that is gone
  // or hung, and is replaced below. Any other node (a file that a typo in
  // the address names) is not the supervisor's to remove: the start is
  // refused and the node left as it is.
  std::optional<struct stat> stale;
  struct stat found {};
  if (listen.folder->Stat(listen.name, found)) {
    if (!S_ISSOCK(found.st_mode))
      throw std::runtime_error(config.ListenAddress + " is not a socket");
    stale = found;
  } else if (errno != ENOENT) {
    throw std::runtime_error("Cannot look at " + config.ListenAddress + ": " +
                             CommonFiles::Util::GetErrnoMsg(errno));
  }
  if (probe == ListenerProbe::NotAnswering) {
    SPOOR_TRACE(MainLog, spoor::TraceLevel::Warning)
        << "A listener at " << config.ListenAddress << " does not answer; taking its place";
  }

  control_budget_ = std::make_shared<Net::ServerBudget>(kControlBudget);
  connections_ = std::make_shared<ControlConnections>(ControlConnections::Limits{},
                                                      static_cast<uid_t>(appinfo.GetUser()));
  manager_ = std::make_shared<Net::Manager>();
  watchdog_in_ = std::make_shared<WatchdogIn<protocol::AsyncClient>>(LinkTransport(in_fd, manager_));

  // The products' sockets are made, reached and removed in the run folder
  // opened at the service's start, never by its path.
  const ServiceFolderP run = FolderFor(
      service_files().run, CommonFiles::conv::ConvertWString()(appinfo.GetSocketsFolder()));
  storage_ = std::make_shared<Storage>(config.PathToStorage, run);
  storage_->RemoveBLs();
  storage_->RemoveTaskProcesses();

  product_manager_ = std::make_shared<ProductManager>(storage_, run, watchdog_in_, manager_);
  product_manager_->Start();

  // Only the socket looked at: a node that took its name since is left to
  // the bind, which then fails.
  if (stale && !listen.folder->UnlinkIf(listen.name, *stale) && errno != ENOENT &&
      errno != ESTALE)
    throw std::runtime_error("Cannot remove " + config.ListenAddress + " " +
                             CommonFiles::Util::GetErrnoMsg(errno));
  std::shared_ptr<IStorage> storage = storage_;
  server_ = std::make_unique<CNetServer>(
      std::vector<Net::Net_addr<1>>{Net::Net_addr<1>(listen.folder->Through(listen.name))},
      [this, storage](std::shared_ptr<Net::LocalSocket> socket, std::weak_ptr<Net::IPoller> loop) {
        OnConnect(std::move(socket), std::move(loop), storage);
      },
      [this](const std::string& text) { OnError(text); }, [this] { OnError("unknown"); },
      kCommandWorkers, kListenBacklog, nullptr, Net::AcceptorLimits{kMaxControlConnections, 1});

  // Nothing is accepted before run(): until here the socket has root's
  // owner and the service's umask (0755: only root may connect). A socket
  // descriptor's own fchown and fchmod do not reach the file that bind made,
  // so the file is changed by its name in the folder that only root writes,
  // never through a link.
  struct stat made {};
  if (!listen.folder->Stat(listen.name, made) || !S_ISSOCK(made.st_mode))
    FailListenSocket("stat() ", config.ListenAddress);
  listen_made_ = made;
  // Only the socket bind made: whatever took its name since keeps its
  // owner and mode.
  if (!listen.folder->ChangeOwner(listen.name, static_cast<uid_t>(appinfo.GetUser()),
                                  static_cast<gid_t>(appinfo.GetGroup()), &made))
    FailListenSocket("chown() ", config.ListenAddress);
  // Not left to the launcher's umask: whoever can connect can have programs
  // started with the service's rights.
  if (!listen.folder->ChangeMode(listen.name, kListenSocketMode, &made))
    FailListenSocket("chmod() ", config.ListenAddress);

  watchdog_out_transport_ = LinkTransport(out_fd, manager_);
  WatchdogOut<protocol::AsyncServer>::Start(watchdog_out_transport_,
                                            std::make_shared<WatchdogOutHandlers>());

  if (auto events = manager_->GetEvents().lock())
    events->AddEvent(std::make_shared<PingCallback>(this), kPingPeriod, nullptr);

  watchdog_in_->Events().InitResult(Settings::CommandError(),
                                    [this](const protocol::Error& error) { OnDelivered(error); });
}

supervisor::~supervisor() {
  stop_handler_->Shutdown();
  JoinShutdown();
  watchdog_in_.reset();
  server_.reset();
  RemoveListenSocket();
  product_manager_.reset();
  storage_.reset();
  manager_.reset();
  stop_handler_.reset();
}

void supervisor::RemoveListenSocket() {
  // Only the file this supervisor bound: one that took the place of a
  // listener that did not answer has its own.
  if (!listen_made_ || !listen_.folder) return;
  (void)listen_.folder->UnlinkIf(listen_.name, *listen_made_);
  listen_made_.reset();
}

void supervisor::run(bool) {
  GetSignalManager()->RegisterHandler(stop_handler_);
  server_->StartThreads();
  manager_->Start(false);
  stop_handler_->Shutdown();
  JoinShutdown();
}

void supervisor::JoinShutdown() {
  // The stop signal may arrive on any thread and sets the thread under the
  // lock; take it out under the same lock, join outside it.
  std::thread shutdown;
  {
    CommonFiles::MutexLock lock(shutdown_mutex_);
    shutdown = std::move(shutdown_thread_);
  }
  if (shutdown.joinable()) shutdown.join();
}

void supervisor::HandleSignal(const StopSupervisor& signal) {
  SPOOR_TRACE(MainLog, spoor::TraceLevel::Debug) << "Signalled to stop supervisor";
  CommonFiles::MutexLock lock(shutdown_mutex_);
  if (shutdown_started_) return;
  shutdown_started_ = true;
  stop_handler_->Shutdown();
  StopSupervisor::Callback callback = signal.GetCallback();
  shutdown_thread_ = std::thread([this, callback] { ProcessShutdown(callback); });
}

void supervisor::ProcessShutdown(const StopSupervisor::Callback& callback) {
  try {
    SPOOR_TRACE(MainLog, spoor::TraceLevel::Debug) << "Shutdown supervisor started";
    SPOOR_TRACE(MainLog, spoor::TraceLevel::Debug) << "Shutdown TaskProcessor";
    product_manager_->Stop();
    SPOOR_TRACE(MainLog, spoor::TraceLevel::Debug) << "Shutdown interface";
    if (callback) callback();
    server_->ShutdownThreads();
    SPOOR_TRACE(MainLog, spoor::TraceLevel::Debug) << "Shutdown manager";
    manager_->Shutdown();
  } catch (const std::exception& e) {
    SPOOR_TRACE(MainLog, spoor::TraceLevel::Debug) << "Shutdown error: " << Describe(e);
  }
}

void supervisor::Ping() {
  SPOOR_TRACE(MainLog, spoor::TraceLevel::Debug) << "Ping WatchdogBig";
  watchdog_in_->Events().Ping([this](const protocol::Error& error) { OnDelivered(error); });
}

void supervisor::OnDelivered(const protocol::Error& error) {
  if (!error.IsError()) return;
  SPOOR_TRACE(MainLog, spoor::TraceLevel::Fatal)
      << "Cannot deliver command to watchdog :" << error.Descr();
  GetSignalManager()->DispatchSignal(StopSupervisor());
}

void supervisor::OnConnect(std::shared_ptr<Net::LocalSocket> socket,
                           std::weak_ptr<Net::IPoller> loop, std::shared_ptr<IStorage> storage) {
  SPOOR_TRACE(CommandsLog, spoor::TraceLevel::Debug) << "New client connected";
  PeerCredentials peer;
  // A member of the service's group by its supplementary groups counts as
  // one by its own group: the socket's mode lets both connect. A list that
  // cannot be read leaves the own group alone to decide.
  const bool known = socket->GetPeerCredentials(peer) == 0;
  if (known) (void)socket->GetPeerGroups(peer.groups);
  if (!known || !PeerMayControl(peer, appinfo_config_->GetUser(), appinfo_config_->GetGroup())) {
    // Dropping the socket closes the connection.
    SPOOR_TRACE(CommandsLog, spoor::TraceLevel::Warning)
        << "Refused control client pid " << peer.pid << " uid " << peer.uid << " gid "
        << peer.gid;
    return;
  }
  // A request that stops half way, or an answer nobody reads, ends the
  // connection after a while instead of holding its memory for ever.
  socket->SetTimeouts(kStalledRequestSeconds, kStalledRequestSeconds);
  const CommonFiles::Transport::AsyncTransportP transport = Net::CreateAsyncServerTransport(
      socket, loop, Net::ServerLimits{kControlPacketLimit, kControlUnsentLimit, control_budget_});
  const ControlConnections::Admission admitted =
      connections_->Admit(peer.uid, transport, Net::LoopClock::Now());
  if (!admitted.transport) {
    SPOOR_TRACE(CommandsLog, spoor::TraceLevel::Warning)
        << "Refused control client pid " << peer.pid << " uid " << peer.uid << ": "
        << connections_->Open(peer.uid) << " connections of that user are open";
    // Dropping the transport and the socket closes the connection.
    return;
  }
  if (admitted.closed_idle != 0) {
    SPOOR_TRACE(CommandsLog, spoor::TraceLevel::Debug)
        << "Closed the longest idle control connection for uid " << peer.uid;
  }
  auto handler = std::make_shared<CommandsHandler>(storage, loop, product_manager_);
  Supervisor<protocol::AsyncServer>::Start(admitted.transport, handler, peer);
}

void supervisor::OnError(const std::string& text) {
  SPOOR_TRACE(CommandsLog, spoor::TraceLevel::Fatal) << "Commands error :" << text;
}

void supervisor_main(int out_fd, int in_fd, bool restarted) {
  const SupervisorConfig& config = *supervisor::svr_config_;
  try {
    InitLogger(config.TraceFileName + "_main", config.TraceLevel, config.TraceDestination);
  } catch (const std::exception& e) {
    TellStartFailure(Describe(e));
    throw;
  }
  SPOOR_TRACE(MainLog, spoor::TraceLevel::Info) << "Started";
  try {
    auto main = std::make_shared<supervisor>(out_fd, in_fd);
    main->run(restarted);
  } catch (const std::exception& e) {
    SPOOR_TRACE(MainLog, spoor::TraceLevel::Fatal) << "FatalError:: " << Describe(e);
    TellStartFailure(Describe(e));
    ::_exit(1);
  } catch (...) {
    SPOOR_TRACE(MainLog, spoor::TraceLevel::Fatal) << "Unknownm fatal Error";
    TellStartFailure("Unknown fatal error");
    ::_exit(2);
  }
  SPOOR_TRACE(MainLog, spoor::TraceLevel::Info) << "Stopped";
  ::_exit(0);
}

}  // namespace Supervisor
}  // namespace Loom
