#include "supervisor/src/supervisor/svctl/svctl_commands.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/ipc/process.h"
#include "libnet/address.h"
#include "libnet/error.h"
#include "libnet/request_deadline.h"
#include "libnet/sync_transport.h"
#include "supervisor/src/supervisor/process/pid_file.h"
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

// A connection to the listening socket; every request on it has the
// request deadline (libnet/request_deadline.h).
std::unique_ptr<Client> Connect(const SupervisorConfig& config) {
  return std::make_unique<Client>(Net::CreateSyncClientTransport(
      Net::Net_addr<1>(config.ListenAddress), Net::RequestDeadline()));
}

// A reply's error type, and after it the cause the supervisor gave (a
// registry failure's text, say), when it gave one.
std::string Failure(const S::CommandError& reply) {
  std::string text = std::to_string(static_cast<int>(reply.type));
  if (!reply.message.empty())
    text += " (" + CommonFiles::conv::ConvertWString()(reply.message) + ")";
  return text;
}

// Why the supervisor could not be talked to: nobody listens, or somebody
// listens and does not answer within the deadline (stopped, hung).
bool Silent(const std::exception& e) {
  const auto* error = dynamic_cast<const Net::Error*>(&e);
  return error && error->ErrorNumber() == ETIMEDOUT;
}
// The supervisor took the connection and closed it without an answer (the
// end of data, or a reset): it does not serve this user, or this user holds
// as many of its connections as it may.
bool Refused(const std::exception& e) {
  const auto* error = dynamic_cast<const Net::Error*>(&e);
  if (!error) return false;
  const int number = error->ErrorNumber();
  return number == 0 || number == ECONNRESET || number == EPIPE;
}
const char kRefused[] =
    "Supervisor closed the connection without an answer (this user may not use it, or holds "
    "as many connections as it may)";
const char* Unreachable(const std::exception& e) {
  if (Silent(e)) return "Supervisor does not answer";
  return Refused(e) ? kRefused : "Supervisor is not started";
}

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

// start_app and stop_app.
template <class Send>
int ControlApp(const char* what, int failed, const SupervisorConfig& config, Send send) {
  try {
    std::unique_ptr<Client> client = Connect(config);
    S::CommandError reply;
    send(client->Commands(), reply);
    if (reply.type == ErrorType::Ok) return SvctlStatus::Ok;
    std::cerr << what << " error : " << Failure(reply) << std::endl;
  } catch (const std::exception& e) {
    std::cerr << what << " error : " << Unreachable(e) << std::endl;
  }
  return failed;
}

}  // namespace

SvctlPauses& svctl_pauses() {
  static SvctlPauses pauses;
  return pauses;
}

int supervisor_status(const SupervisorConfigP& config) {
  try {
    std::unique_ptr<Client> client = Connect(*config);
    S::ProductListResultData reply;
    client->Commands().GetProductList(reply);
    return reply.error.type == ErrorType::Ok ? SvctlStatus::Ok : SvctlStatus::NotAnswering;
  } catch (const std::exception& e) {
    // Not running is the status itself; a refusal says why.
    if (Refused(e)) std::cerr << "supervisor status error : " << kRefused << std::endl;
    return SvctlStatus::NotAnswering;
  }
}

int start_supervisor(const std::string& program, const std::string& config_path,
                     const std::string& app_info_path, const SupervisorConfigP& config) {
  PidFileP pid_file = OpenPidFile(*config);
  if (!pid_file) return SvctlStatus::StartFailed;
  try {
    PidLocker lock(pid_file);
    for (int probe = 0; probe < kStartProbes; ++probe) {
      try {
        std::unique_ptr<Client> client = Connect(*config);
        S::TaskListResultData reply;
        client->Commands().GetTaskProcessList(S::ProductIdData(kApplicationOfProbe), reply);
        return SvctlStatus::Ok;
      } catch (const std::exception&) {
        std::this_thread::sleep_for(svctl_pauses().after_failed_probe);
      }
    }
  } catch (const CommonFiles::Exception& e) {
    std::cerr << e.Description() << std::endl;
    return SvctlStatus::StartFailed;
  }
  pid_file.reset();  // close-on-exec anyway; the lock is already released
  try {
    CommonFiles::Ipc::unix_exec(program, {"-c" + config_path, "-a" + app_info_path}, {});
  } catch (const CommonFiles::Exception&) {
  }
  std::cerr << "Cannot start supervisor : " << program << std::endl;
  return SvctlStatus::StartFailed;
}

int stop_supervisor(const std::string& program, const SupervisorConfigP& config) {
  // Refused (only root stops the supervisor): nothing is signalled. Not
  // running, or gone before it answered: the pid file decides.
  auto refused = [&config] {
    try {
      S::CommandError reply;
      Connect(*config)->Commands().Stop(reply);
      if (reply.IsOk()) return false;
      std::cerr << "stop supervisor error : " << Failure(reply) << std::endl;
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  int pid = -1;
  try {
    PidFileP pid_file = PidFile::OpenExisting(config->PidFile);
    // No service made a pid file: nothing to wait for, and none is made here.
    if (!pid_file) return refused() ? SvctlStatus::StopFailed : SvctlStatus::Ok;
    PidLocker lock(pid_file);
    if (refused()) return SvctlStatus::StopFailed;
    pid = pid_file->GetPid();
  } catch (const CommonFiles::Exception& e) {
    std::cerr << e.Description() << std::endl;
    return SvctlStatus::StopFailed;
  }
  if (pid == -1) return SvctlStatus::Ok;
  const SvctlPauses& pauses = svctl_pauses();
  switch (StopProgramProcess(pid, program, pauses.before_forced_stop, pauses.stop_grace,
                             pauses.kill_deadline)) {
    case ProgramStop::Stopped:
    case ProgramStop::NotRunning:
      return SvctlStatus::Ok;
    case ProgramStop::NotTheProgram:
      std::cerr << "The pid file " << config->PidFile << " names process " << pid
                << ", which does not run " << program << ": it is left alone" << std::endl;
      return SvctlStatus::Ok;
    case ProgramStop::StillRunning:
      break;
  }
  std::cerr << "Cannot stop supervisor : process " << pid << " still runs" << std::endl;
  return SvctlStatus::StopFailed;
}

int register_app(const std::string& path, int app_id, const std::vector<std::string>& params,
                 const std::vector<std::string>& env, const SupervisorConfigP& config) {
  try {
    std::unique_ptr<Client> client = Connect(*config);
    const CommonFiles::conv::ConvertStringW widen;
    S::ProductData product;
    product.productId = app_id;
    product.path = widen(path);
    for (const std::string& p : params) product.parameters.push_back(widen(p));
    for (const std::string& e : env) product.environment.push_back(widen(e));
    S::CommandError reply;
    client->Commands().RegisterProduct(product, reply);
    if (reply.type == ErrorType::Ok) return SvctlStatus::Ok;
    std::cerr << "Registering application error : " << Failure(reply) << std::endl;
    return reply.type == ErrorType::ProductAlreadyExists ? SvctlStatus::AppExists
                                                         : SvctlStatus::RegisterFailed;
  } catch (const CommonFiles::Exception& e) {
    std::cerr << "Registering application error : " << e.what() << std::endl;
  } catch (const std::exception& e) {
    if (Refused(e))
      std::cerr << "Registering application error: " << kRefused << std::endl;
    else
      std::cerr << "Registering application error: Supervisor service "
                << (Silent(e) ? "does not answer" : "is not started") << std::endl;
  }
  return SvctlStatus::RegisterFailed;
}

int unregister_app(int app_id, const SupervisorConfigP& config) {
  PidFileP pid_file = OpenPidFile(*config);
  if (!pid_file) return SvctlStatus::UnregisterFailed;
  std::unique_ptr<PidLocker> lock;
  try {
    lock = std::make_unique<PidLocker>(pid_file);
  } catch (const CommonFiles::Exception& e) {
    std::cerr << e.Description() << std::endl;
    return SvctlStatus::UnregisterFailed;
  }

  std::unique_ptr<Client> client;
  try {
    client = Connect(*config);
  } catch (const std::exception&) {
    // Nobody listens: the supervisor is not running, its registry is ours.
    return UnregisterOffline(app_id, *config);
  }
  try {
    S::CommandError reply;
    client->Commands().UnregisterProduct(S::ProductIdData(app_id), reply);
    if (reply.type == ErrorType::Ok) return SvctlStatus::Ok;
    std::cerr << "Unregistering application error : " << Failure(reply) << std::endl;
    return reply.type == ErrorType::ProductNotFound ? SvctlStatus::AppNotFound
                                                    : SvctlStatus::UnregisterFailed;
  } catch (const std::exception& e) {
    // A running supervisor owns its registry: it is not edited behind its back.
    std::cerr << "Unregistering application error : " << e.what() << std::endl;
    return SvctlStatus::UnregisterFailed;
  }
}

int get_app_info(int app_id, const SupervisorConfigP& config) {
  try {
    std::unique_ptr<Client> client = Connect(*config);
    SupervisorCommandsSync& commands = client->Commands();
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
    std::cerr << "recieving product settings error : " << Unreachable(e) << std::endl;
    return SvctlStatus::AppInfoFailed;
  }
}

int get_app_list(const SupervisorConfigP& config) {
  S::ProductListResultData list;
  try {
    Connect(*config)->Commands().GetProductList(list);
  } catch (const std::exception& e) {
    std::cerr << "recieving application list error : " << Unreachable(e) << std::endl;
    return SvctlStatus::AppListFailed;
  }
  if (list.error.type != ErrorType::Ok) {
    std::cerr << "recieving application list error : " << Failure(list.error)
              << std::endl;
    return SvctlStatus::AppListFailed;
  }
  for (const auto& product : list.products)
    if (get_app_info(product->productId, config) != SvctlStatus::Ok)
      return SvctlStatus::AppListFailed;
  return SvctlStatus::Ok;
}

int start_app(int app_id, const SupervisorConfigP& config) {
  return ControlApp("start application", SvctlStatus::StartAppFailed, *config,
                    [app_id](SupervisorCommandsSync& commands, S::CommandError& reply) {
                      commands.StartProduct(S::ProductIdData(app_id), reply);
                    });
}

int stop_app(int app_id, const SupervisorConfigP& config) {
  return ControlApp("stop application", SvctlStatus::StopAppFailed, *config,
                    [app_id](SupervisorCommandsSync& commands, S::CommandError& reply) {
                      commands.StopProduct(S::ProductIdData(app_id), reply);
                    });
}

}  // namespace Supervisor
}  // namespace Loom
