#include "supervisor/src/supervisor/svctl/svctl_commands.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <thread>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/ipc/process.h"
#include "common_files/ipc/interruption.h"
#include "libnet/address.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"
#include "libnet/request_deadline.h"
#include "libnet/sync_transport.h"
#include "supervisor/src/supervisor/process/pid_file.h"
#include "supervisor/src/supervisor/process/service_folder.h"
#include "supervisor/src/supervisor/process/unix_utils.h"
#include "supervisor/src/supervisor/svctl/offline_unregister.h"

extern char** environ;

namespace Loom {
namespace Supervisor {

namespace {

namespace S = Settings;
using Protocol::ErrorType;
typedef Supervisor<protocol::SyncClient> Client;

// Probes of start_supervisor before it starts the program.
constexpr int kStartProbes = 3;
constexpr int kApplicationOfProbe = 0;
// How often a stop looks whether the control socket still answers, when no
// pid file names the process to wait for.
constexpr std::chrono::milliseconds kQuietProbe{100};

// A connection to the listening socket; every request on it has the
// request deadline (libnet/request_deadline.h), and waits longer under the
// calling thread's patience (LongRequest).
class Connection {
 public:
  // Throws Net::Error: "Connection error : <text>" with the errno of the
  // connect (ENOENT, ECONNREFUSED: nobody listens).
  explicit Connection(const SupervisorConfig& config) {
    auto socket = std::make_shared<Net::LocalSocket>(nullptr, -1, -1, -1, false);
    if (socket->Connect(Net::Net_addr<1>(config.ListenAddress)) != 0)
      throw Net::Error("Connection error : " + socket->LastErrStr(), socket->LastErrno());
    Net::PeerCredentials peer;
    if (socket->GetPeerCredentials(peer) == 0) listener_ = static_cast<pid_t>(peer.pid);
    client_ = std::make_unique<Client>(Net::CreateSyncServerTransport(socket, Net::RequestDeadline()));
  }

  SupervisorCommandsSync& Commands() { return client_->Commands(); }
  // The process that listens (it made the socket listen), -1 when unknown.
  pid_t Listener() const { return listener_; }

 private:
  std::unique_ptr<Client> client_;
  pid_t listener_ = -1;
};

// A reply's error type, and after it the cause the supervisor gave (a
// registry failure's text, say), when it gave one.
std::string Failure(const S::CommandError& reply) {
  std::string text = std::to_string(static_cast<int>(reply.type));
  if (!reply.message.empty())
    text += " (" + CommonFiles::conv::ConvertWString()(reply.message) + ")";
  return text;
}

int ErrorNumber(const std::exception& e) {
  const auto* error = dynamic_cast<const Net::Error*>(&e);
  return error ? error->ErrorNumber() : -1;
}
// No answer within the deadline (and, for a long request, none to a short
// one on another connection either): stopped, hung.
bool Silent(const std::exception& e) { return ErrorNumber(e) == ETIMEDOUT; }
bool Interrupted(const std::exception& e) { return ErrorNumber(e) == EINTR; }
// The connection was closed without an answer (the end of data, or a reset).
bool Closed(const std::exception& e) {
  const int number = ErrorNumber(e);
  return number == 0 || number == ECONNRESET || number == EPIPE;
}

// Whether process `pid` has ended (also while nobody has reaped it yet).
bool Ended(pid_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return true;
  const char state = line[close + 2];
  return state == 'Z' || state == 'X';
}

// Whether the pid file names a live process of the supervisor program: its
// program file when this user may look at it, else its name (a process of
// root's shows this user no more).
bool SupervisorRuns(const SvctlTarget& target) {
  int pid = -1;
  try {
    const PidFileP pid_file = PidFile::OpenExisting(target.config->PidFile);
    if (!pid_file) return false;
    pid = pid_file->GetPid();
  } catch (const CommonFiles::Exception&) {
    return false;
  }
  if (pid <= 0 || Ended(pid)) return false;
  char real[PATH_MAX];
  if (!::realpath(target.program.c_str(), real)) return false;
  const std::string program = real;
  const std::string running = ExecutableOf(pid);
  if (!running.empty()) return running == program;
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  const std::string base = program.substr(program.find_last_of('/') + 1);
  return !name.empty() && base.compare(0, name.size(), name) == 0;
}

const char kRefused[] =
    "Supervisor closed the connection without an answer (this user may not use it, or holds "
    "as many connections as it may)";
// The supervisor's socket's mode shuts this user out: it was never reached.
bool ShutOut(const std::exception& e) {
  const auto* error = dynamic_cast<const Net::Error*>(&e);
  return error && error->ErrorNumber() == EACCES;
}
const char kShutOut[] =
    "Supervisor's socket refuses this user (only root and the service's user and group may use "
    "it)";
const char kNotAnswering[] = "Supervisor is not answering: it is starting, restarting or stopping";
const char kInterrupted[] = "interrupted; the supervisor may still carry the command out";

// Why the supervisor could not be talked to, in the tool's words, beside
// its long-standing "Supervisor is not started" (`not_started`) and
// "Supervisor does not answer" (`silent`). `listener` is the process that
// took the connection, -1 when none did.
std::string Unreachable(const std::exception& e, const SvctlTarget& target, pid_t listener,
                        const char* not_started = "Supervisor is not started",
                        const char* silent = "Supervisor does not answer") {
  if (Interrupted(e)) return kInterrupted;
  if (Silent(e)) return silent;
  if (ShutOut(e)) return kShutOut;
  if (listener > 0 && Closed(e)) {
    // Root is never refused: a supervisor that runs closes root's
    // connection unanswered only while it ends.
    if (Ended(listener) || ::geteuid() == 0) return kNotAnswering;
    return kRefused;
  }
  if (listener <= 0 && dynamic_cast<const Net::Error*>(&e) != nullptr && SupervisorRuns(target))
    return kNotAnswering;
  return not_started;
}

// A request the supervisor may honestly take long over (it starts or stops
// a program): while it is waited for, past each request deadline the
// supervisor must answer its application list on another connection.
class LongRequest {
 public:
  explicit LongRequest(const SupervisorConfig& config)
      : patience_(
            [&config] {
              try {
                S::ProductListResultData reply;
                Connection(config).Commands().GetProductList(reply);
                return true;
              } catch (const Net::Error&) {
                return false;
              } catch (const std::exception&) {
                return true;  // an answer, whatever it said
              }
            },
            &CommonFiles::Ipc::ScopedInterruption::Flag()) {}

 private:
  Net::ScopedPatience patience_;
};

// Opens the pid file; on failure prints the reason and gives an empty pointer.
PidFileP OpenPidFile(const SupervisorConfig& config) {
  try {
    return std::make_shared<PidFile>(config.PidFile);
  } catch (const CommonFiles::Exception& e) {
    std::cerr << e.Description() << std::endl;
    return nullptr;
  }
}

// The application removed from the registry file, when no supervisor runs,
// by halvgard-svctl-unregister (offline_unregister.h), which says what went
// wrong itself.
int UnregisterOffline(int app_id, const SupervisorConfig& config) {
  const std::string self = ExecutableOf(::getpid());
  const std::size_t slash = self.find_last_of('/');
  if (slash == std::string::npos) {
    std::cerr << "Unregistering application error : the program's own folder is unknown"
              << std::endl;
    return SvctlStatus::UnregisterFailed;
  }
  const std::string program = self.substr(0, slash + 1) + kOfflineUnregisterProgram;
  const std::string id = std::to_string(app_id);
  char* argv[] = {const_cast<char*>(program.c_str()),
                  const_cast<char*>(config.PathToStorage.c_str()), const_cast<char*>(id.c_str()),
                  nullptr};
  // Whatever is buffered goes out before the program writes beside it.
  std::cout.flush();
  std::cerr.flush();
  // As every program the system starts (CommonFiles::Ipc::unix_exec): default
  // dispositions and an empty mask, whatever the caller ignored or blocked.
  posix_spawnattr_t attributes;
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    std::cerr << "Unregistering application error : cannot run " << program << " : "
              << std::strerror(failed) << std::endl;
    return SvctlStatus::UnregisterFailed;
  }
  // The pid file's lock is held meanwhile: a removal stuck in the file system
  // is ended rather than waited for without end (our own child, held by a pid
  // descriptor while it is signalled).
  const ProgramStop stop =
      StopProgramProcess(pid, program, kOfflineUnregisterDeadline, std::chrono::seconds(2),
                         std::chrono::seconds(2));
  int status = 0;
  while (::waitpid(pid, &status, stop == ProgramStop::StillRunning ? WNOHANG : 0) < 0)
    if (errno != EINTR) {
      std::cerr << "Unregistering application error : " << program << " : "
                << std::strerror(errno) << std::endl;
      return SvctlStatus::UnregisterFailed;
    }
  if (stop == ProgramStop::StillRunning) {
    std::cerr << "Unregistering application error : " << program << " did not end" << std::endl;
    return SvctlStatus::UnregisterFailed;
  }
  if (WIFEXITED(status)) {
    // Its own statuses pass; anything else (the loader's, say) is a failure
    // whose cause the program or the loader has already said.
    const int code = WEXITSTATUS(status);
    return code == SvctlStatus::Ok || code == SvctlStatus::AppNotFound
               ? code
               : static_cast<int>(SvctlStatus::UnregisterFailed);
  }
  std::cerr << "Unregistering application error : " << program << " ended by signal "
            << WTERMSIG(status) << std::endl;
  return SvctlStatus::UnregisterFailed;
}

// start_app and stop_app: long requests (the supervisor starts or stops
// the application's programs before it answers).
template <class Send>
int ControlApp(const char* what, int failed, const SvctlTarget& target, Send send) {
  pid_t listener = -1;
  try {
    const LongRequest patience(*target.config);
    Connection connection(*target.config);
    listener = connection.Listener();
    S::CommandError reply;
    send(connection.Commands(), reply);
    if (reply.type == ErrorType::Ok) return SvctlStatus::Ok;
    std::cerr << what << " error : " << Failure(reply) << std::endl;
  } catch (const std::exception& e) {
    std::cerr << what << " error : " << Unreachable(e, target, listener) << std::endl;
  }
  return failed;
}

// Waits until nobody answers on the control socket any more (a supervisor
// that stops and has no pid file to wait on), within `limit`. True once
// nobody answers.
bool AnswersNoMore(const SvctlTarget& target, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    try {
      Connection connection(*target.config);
      S::ProductListResultData reply;
      connection.Commands().GetProductList(reply);
    } catch (const Net::Error& e) {
      // Nobody listens, or the listener closes: gone. (A protocol error is an
      // answer.)
      if (!Interrupted(e) && !Silent(e)) return true;
    } catch (const std::exception&) {
    }
    if (std::chrono::steady_clock::now() >= until || CommonFiles::Ipc::ScopedInterruption::Raised())
      return false;
    std::this_thread::sleep_for(kQuietProbe);
  }
}

}  // namespace

SvctlPauses& svctl_pauses() {
  static SvctlPauses pauses;
  return pauses;
}

int supervisor_status(const SvctlTarget& target) {
  pid_t listener = -1;
  try {
    Connection connection(*target.config);
    listener = connection.Listener();
    S::ProductListResultData reply;
    connection.Commands().GetProductList(reply);
    if (reply.error.type == ErrorType::Ok) return SvctlStatus::Ok;
    std::cerr << "supervisor status error : " << Failure(reply.error) << std::endl;
  } catch (const std::exception& e) {
    // Not started is the status itself; anything else says why.
    const std::string why = Unreachable(e, target, listener, "");
    if (!why.empty()) std::cerr << "supervisor status error : " << why << std::endl;
  }
  return SvctlStatus::NotAnswering;
}

int start_supervisor(const std::string& config_path, const std::string& app_info_path,
                     const SvctlTarget& target) {
  const SupervisorConfig& config = *target.config;
  // A boot that laid out no run folder (no systemd to make /run/brimvault):
  // it is made as the service makes it, so that the pid file can be.
  if (!target.run_folder.empty() && ::access(target.run_folder.c_str(), F_OK) != 0 &&
      errno == ENOENT) {
    try {
      (void)PrepareRunFolder(target.run_folder);
    } catch (const CommonFiles::Exception& e) {
      std::cerr << e.Description() << std::endl;
      return SvctlStatus::StartFailed;
    }
  }
  PidFileP pid_file = OpenPidFile(config);
  if (!pid_file) return SvctlStatus::StartFailed;
  try {
    PidLocker lock(pid_file);
    for (int probe = 0; probe < kStartProbes; ++probe) {
      try {
        Connection connection(config);
        S::TaskListResultData reply;
        connection.Commands().GetTaskProcessList(S::ProductIdData(kApplicationOfProbe), reply);
        return SvctlStatus::Ok;
      } catch (const std::exception& e) {
        if (Interrupted(e) || CommonFiles::Ipc::ScopedInterruption::Raised()) {
          std::cerr << "Cannot start supervisor : " << kInterrupted << std::endl;
          return SvctlStatus::StartFailed;
        }
        std::this_thread::sleep_for(svctl_pauses().after_failed_probe);
      }
    }
  } catch (const CommonFiles::Exception& e) {
    std::cerr << e.Description() << std::endl;
    return SvctlStatus::StartFailed;
  }
  if (CommonFiles::Ipc::ScopedInterruption::Raised()) {
    std::cerr << "Cannot start supervisor : " << kInterrupted << std::endl;
    return SvctlStatus::StartFailed;
  }
  pid_file.reset();  // close-on-exec anyway; the lock is already released
  try {
    CommonFiles::Ipc::unix_exec(target.program, {"-c" + config_path, "-a" + app_info_path}, {});
  } catch (const CommonFiles::Exception&) {
  }
  std::cerr << "Cannot start supervisor : " << target.program << std::endl;
  return SvctlStatus::StartFailed;
}

int stop_supervisor(const SvctlTarget& target) {
  const SupervisorConfig& config = *target.config;
  // The Stop: refused (only root stops the supervisor), nothing is
  // signalled. It is answered once every application is stopped, so it
  // waits while the supervisor works; not running, or gone before it
  // answered: the pid file decides.
  enum class Asked { Stopping, NotRunning, Refused, Interrupted };
  const auto ask = [&target, &config] {
    try {
      const LongRequest patience(config);
      S::CommandError reply;
      Connection(config).Commands().Stop(reply);
      if (reply.IsOk()) return Asked::Stopping;
      std::cerr << "stop supervisor error : " << Failure(reply) << std::endl;
      return Asked::Refused;
    } catch (const std::exception& e) {
      if (Interrupted(e)) {
        std::cerr << "stop supervisor error : " << kInterrupted << std::endl;
        return Asked::Interrupted;
      }
      (void)target;
      return Asked::NotRunning;
    }
  };
  Asked asked = Asked::NotRunning;
  int pid = -1;
  try {
    PidFileP pid_file = PidFile::OpenExisting(config.PidFile);
    std::unique_ptr<PidLocker> lock;
    if (pid_file) lock = std::make_unique<PidLocker>(pid_file);
    asked = ask();
    if (asked == Asked::Refused || asked == Asked::Interrupted) return SvctlStatus::StopFailed;
    if (pid_file) pid = pid_file->GetPid();
  } catch (const CommonFiles::Exception& e) {
    std::cerr << e.Description() << std::endl;
    return SvctlStatus::StopFailed;
  }
  const SvctlPauses& pauses = svctl_pauses();
  // No process to wait for (no pid file, or one that names none or another
  // program): the stop is done once nobody answers on the control socket.
  const auto quiet = [&] {
    if (asked == Asked::NotRunning ||
        AnswersNoMore(target, pauses.before_forced_stop + pauses.stop_grace + pauses.kill_deadline))
      return static_cast<int>(SvctlStatus::Ok);
    std::cerr << "Cannot stop supervisor : it still answers, and no pid file names its process"
              << std::endl;
    return static_cast<int>(SvctlStatus::StopFailed);
  };
  if (pid == -1) return quiet();
  switch (StopProgramTree(pid, target.program, pauses.before_forced_stop, pauses.stop_grace,
                          pauses.kill_deadline, &CommonFiles::Ipc::ScopedInterruption::Flag())) {
    case ProgramStop::Stopped:
    case ProgramStop::NotRunning:
      return SvctlStatus::Ok;
    case ProgramStop::NotTheProgram:
      std::cerr << "The pid file " << config.PidFile << " names process " << pid
                << ", which does not run " << target.program << ": it is left alone" << std::endl;
      return quiet();
    case ProgramStop::Interrupted:
      std::cerr << "Cannot stop supervisor : interrupted; process " << pid
                << " or its children may still run" << std::endl;
      return SvctlStatus::StopFailed;
    case ProgramStop::StillRunning:
      break;
  }
  std::cerr << "Cannot stop supervisor : process " << pid << " or its children still run"
            << std::endl;
  return SvctlStatus::StopFailed;
}

int register_app(const std::string& path, int app_id, const std::vector<std::string>& params,
                 const std::vector<std::string>& env, const SvctlTarget& target) {
  pid_t listener = -1;
  try {
    // The supervisor answers once the program has reported its start (or
    // failed to within StartProcessTimeout).
    const LongRequest patience(*target.config);
    Connection connection(*target.config);
    listener = connection.Listener();
    const CommonFiles::conv::ConvertStringW widen;
    S::ProductData product;
    product.productId = app_id;
    product.path = widen(path);
    for (const std::string& p : params) product.parameters.push_back(widen(p));
    for (const std::string& e : env) product.environment.push_back(widen(e));
    S::CommandError reply;
    connection.Commands().RegisterProduct(product, reply);
    if (reply.type == ErrorType::Ok) return SvctlStatus::Ok;
    std::cerr << "Registering application error : " << Failure(reply) << std::endl;
    return reply.type == ErrorType::ProductAlreadyExists ? SvctlStatus::AppExists
                                                         : SvctlStatus::RegisterFailed;
  } catch (const CommonFiles::Exception& e) {
    std::cerr << "Registering application error : " << e.what() << std::endl;
  } catch (const std::exception& e) {
    const std::string why = Unreachable(e, target, listener, "Supervisor service is not started",
                                        "Supervisor service does not answer");
    std::cerr << "Registering application error: " << why << std::endl;
  }
  return SvctlStatus::RegisterFailed;
}

int unregister_app(int app_id, const SvctlTarget& target) {
  const SupervisorConfig& config = *target.config;
  PidFileP pid_file = OpenPidFile(config);
  if (!pid_file) return SvctlStatus::UnregisterFailed;
  std::unique_ptr<PidLocker> lock;
  try {
    lock = std::make_unique<PidLocker>(pid_file);
  } catch (const CommonFiles::Exception& e) {
    std::cerr << e.Description() << std::endl;
    return SvctlStatus::UnregisterFailed;
  }

  std::unique_ptr<Connection> connection;
  try {
    connection = std::make_unique<Connection>(config);
  } catch (const std::exception& e) {
    // A supervisor that runs but does not take the connection (it is being
    // restarted) owns its registry all the same.
    if (SupervisorRuns(target)) {
      std::cerr << "Unregistering application error : " << kNotAnswering << std::endl;
      return SvctlStatus::UnregisterFailed;
    }
    // Nobody listens: the supervisor is not running, its registry is ours.
    return UnregisterOffline(app_id, config);
  }
  try {
    // A started application is stopped first.
    const LongRequest patience(config);
    S::CommandError reply;
    connection->Commands().UnregisterProduct(S::ProductIdData(app_id), reply);
    if (reply.type == ErrorType::Ok) return SvctlStatus::Ok;
    std::cerr << "Unregistering application error : " << Failure(reply) << std::endl;
    return reply.type == ErrorType::ProductNotFound ? SvctlStatus::AppNotFound
                                                    : SvctlStatus::UnregisterFailed;
  } catch (const std::exception& e) {
    // A running supervisor owns its registry: it is not edited behind its back.
    std::cerr << "Unregistering application error : "
              << (Interrupted(e) || Silent(e) || Closed(e)
                      ? Unreachable(e, target, connection->Listener())
                      : std::string(e.what()))
              << std::endl;
    return SvctlStatus::UnregisterFailed;
  }
}

int get_app_info(int app_id, const SvctlTarget& target) {
  pid_t listener = -1;
  try {
    Connection connection(*target.config);
    listener = connection.Listener();
    SupervisorCommandsSync& commands = connection.Commands();
    const S::ProductIdData id(app_id);

    S::ProductResultData settings;
    commands.GetProductSettings(id, settings);
    if (settings.error.type != ErrorType::Ok) {
      std::cerr << "recieving product settings error : " << Failure(settings.error)
                << std::endl;
      return SvctlStatus::AppInfoFailed;
    }
    S::TaskListResultData processes;
    commands.GetTaskProcessList(id, processes);
    if (processes.error.type != ErrorType::Ok) {
      std::cerr << "recieving process list error : " << Failure(processes.error)
                << std::endl;
      return SvctlStatus::AppInfoFailed;
    }
    S::TaskProcessStateData state;
    commands.GetProductState(id, state);
    const char* state_name = Loom::Settings::TaskProcessState::GetTypeName(state.state);

    std::cout << "product_id:" << settings.data.productId
              << " active:" << (processes.tasks.empty() ? "no" : "yes")
              << " autostart:" << (settings.data.autostart ? 1 : 0) << " state:" << state_name
              << std::endl;
    return SvctlStatus::Ok;
  } catch (const std::exception& e) {
    std::cerr << "recieving product settings error : " << Unreachable(e, target, listener)
              << std::endl;
    return SvctlStatus::AppInfoFailed;
  }
}

int get_app_list(const SvctlTarget& target) {
  S::ProductListResultData list;
  pid_t listener = -1;
  try {
    Connection connection(*target.config);
    listener = connection.Listener();
    connection.Commands().GetProductList(list);
  } catch (const std::exception& e) {
    std::cerr << "recieving application list error : " << Unreachable(e, target, listener)
              << std::endl;
    return SvctlStatus::AppListFailed;
  }
  if (list.error.type != ErrorType::Ok) {
    std::cerr << "recieving application list error : " << Failure(list.error)
              << std::endl;
    return SvctlStatus::AppListFailed;
  }
  for (const auto& product : list.products)
    if (get_app_info(product->productId, target) != SvctlStatus::Ok)
      return SvctlStatus::AppListFailed;
  return SvctlStatus::Ok;
}

int start_app(int app_id, const SvctlTarget& target) {
  return ControlApp("start application", SvctlStatus::StartAppFailed, target,
                    [app_id](SupervisorCommandsSync& commands, S::CommandError& reply) {
                      commands.StartProduct(S::ProductIdData(app_id), reply);
                    });
}

int stop_app(int app_id, const SvctlTarget& target) {
  return ControlApp("stop application", SvctlStatus::StopAppFailed, target,
                    [app_id](SupervisorCommandsSync& commands, S::CommandError& reply) {
                      commands.StopProduct(S::ProductIdData(app_id), reply);
                    });
}

}  // namespace Supervisor
}  // namespace Loom
