#include "supervisor/src/supervisor/svctl/svctl_commands.h"

#include <iostream>
#include <thread>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/ipc/process.h"
#include "libnet/address.h"
#include "libnet/sync_transport.h"
#include "supervisor/src/supervisor/process/pid_file.h"
#include "supervisor/src/supervisor/process/unix_utils.h"
#include "supervisor/src/supervisor/storage/storage.h"

namespace Loom {
namespace Supervisor {

namespace {

namespace S = Settings;
using Protocol::ErrorType;
typedef Supervisor<protocol::SyncClient> Client;

// Probes of start_supervisor before it starts the program.
constexpr int kStartProbes = 3;
constexpr int kApplicationOfProbe = 0;

// A blocking connection to the listening socket, without time-out.
std::unique_ptr<Client> Connect(const SupervisorConfig& config) {
  return std::make_unique<Client>(
      Net::CreateSyncClientTransport(Net::Net_addr<1>(config.ListenAddress), -1));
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

// The application removed from the registry file, when no supervisor runs.
int UnregisterOffline(int app_id, const SupervisorConfig& config) {
  std::unique_ptr<Storage> storage;
  try {
    storage = std::make_unique<Storage>(config.PathToStorage);
  } catch (const std::exception& e) {
    std::cerr << "Unregistering application error : " << e.what() << std::endl;
    return SvctlStatus::UnregisterFailed;
  }
  try {
    storage->DeleteProduct(static_cast<long long>(app_id));
    return SvctlStatus::Ok;
  } catch (const std::exception& e) {
    std::cerr << "Unregistering application error : " << e.what() << std::endl;
    return SvctlStatus::AppNotFound;
  }
}

// start_app and stop_app.
template <class Send>
int ControlApp(const char* what, int failed, const SupervisorConfig& config, Send send) {
  try {
    std::unique_ptr<Client> client = Connect(config);
    S::CommandError reply;
    send(client->Commands(), reply);
    if (reply.type == ErrorType::Ok) return SvctlStatus::Ok;
    std::cerr << what << " error : " << static_cast<int>(reply.type) << std::endl;
  } catch (const std::exception&) {
    std::cerr << what << " error : Supervisor is not started" << std::endl;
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
  } catch (const std::exception&) {
    return SvctlStatus::NotAnswering;
  }
}

int start_supervisor(const std::string& program, const std::string& config_path,
                     const std::string& app_info_path, const SupervisorConfigP& config) {
  PidFileP pid_file = OpenPidFile(*config);
  if (!pid_file) return SvctlStatus::StartFailed;
  {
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
  }
  pid_file.reset();  // close-on-exec anyway; the lock is already released
  try {
    CommonFiles::Ipc::unix_exec(program, {"-c" + config_path, "-a" + app_info_path}, {});
  } catch (const CommonFiles::Exception&) {
  }
  std::cerr << "Cannot start supervisor : " << program << std::endl;
  return SvctlStatus::StartFailed;
}

int stop_supervisor(const SupervisorConfigP& config) {
  PidFileP pid_file = OpenPidFile(*config);
  if (!pid_file) return SvctlStatus::Ok;
  int pid = -1;
  {
    PidLocker lock(pid_file);
    try {
      Connect(*config)->Commands().Stop();
    } catch (const std::exception&) {
      // Not running, or gone before it answered: the pid file decides.
    }
    pid = pid_file->GetPid();
  }
  if (pid != -1) {
    std::this_thread::sleep_for(svctl_pauses().before_forced_stop);
    unix_stop(pid, svctl_pauses().stop_grace_seconds, false, null_func);
  }
  return SvctlStatus::Ok;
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
    std::cerr << "Registering application error : " << static_cast<int>(reply.type) << std::endl;
    return reply.type == ErrorType::ProductAlreadyExists ? SvctlStatus::AppExists
                                                         : SvctlStatus::RegisterFailed;
  } catch (const CommonFiles::Exception& e) {
    std::cerr << "Registering application error : " << e.what() << std::endl;
  } catch (const std::exception&) {
    std::cerr << "Registering application error: Supervisor service is not started" << std::endl;
  }
  return SvctlStatus::RegisterFailed;
}

int unregister_app(int app_id, const SupervisorConfigP& config) {
  PidFileP pid_file = OpenPidFile(*config);
  if (!pid_file) return SvctlStatus::UnregisterFailed;
  PidLocker lock(pid_file);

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
    std::cerr << "Unregistering application error : " << static_cast<int>(reply.type)
              << std::endl;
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
      std::cerr << "recieving product settings error : " << static_cast<int>(settings.error.type)
                << std::endl;
      return SvctlStatus::AppInfoFailed;
    }
    S::TaskListResultData processes;
    commands.GetTaskProcessList(id, processes);
    if (processes.error.type != ErrorType::Ok) {
      std::cerr << "recieving process list error : " << static_cast<int>(processes.error.type)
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
  } catch (const std::exception&) {
    std::cerr << "recieving product settings error : Supervisor is not started" << std::endl;
    return SvctlStatus::AppInfoFailed;
  }
}

int get_app_list(const SupervisorConfigP& config) {
  S::ProductListResultData list;
  try {
    Connect(*config)->Commands().GetProductList(list);
  } catch (const std::exception&) {
    std::cerr << "recieving application list error : Supervisor is not started" << std::endl;
    return SvctlStatus::AppListFailed;
  }
  if (list.error.type != ErrorType::Ok) {
    std::cerr << "recieving application list error : " << static_cast<int>(list.error.type)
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
