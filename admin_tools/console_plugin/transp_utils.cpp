#include "admin_tools/console_plugin/transp_utils.h"

#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <typeinfo>
#include <vector>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/console_seams.h"
#include "admin_tools/console_plugin/ini_helpers.h"
#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "bl_iface/bl_commands.h"
#include "common_files/conv.h"
#include "common_files/ini_parser.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"
#include "libnet/request_deadline.h"
#include "libnet/sync_transport.h"

namespace {

constexpr int kProductId = 1415;

CommonFiles::IniParser::IniFileStructure ReadConfig(const std::string& path, const char* failure) {
  TryAccess(path, R_OK, true);
  CommonFiles::IniParser::IniFileStructure document;
  if (!CommonFiles::IniParser::parseIniFile(path, document))
    throw application_error((boost::format(failure) % path).str(), APP_ERROR_CONTEXT());
  return document;
}

// Connects to the local socket at `path` and checks that root or this tool's
// effective user listens there. Net::Error for every failure; a path too long
// for a socket address is refused (Net_addr), never cut to another socket's.
// Every request on the connection has the request deadline: a service that
// stops answering fails the command (Net::Error, ETIMEDOUT).
CommonFiles::Transport::SyncTransportP ConnectTrusted(const std::string& path) {
  const Net::Net_addr<1> address(path);
  auto socket = std::make_shared<Net::LocalSocket>(nullptr, -1, -1, -1, false);
  if (socket->Connect(address) != 0)
    throw Net::Error("Connection error : " + socket->LastErrStr(), socket->LastErrno());
  Net::PeerCredentials peer;
  if (socket->GetPeerCredentials(peer) != 0)
    throw Net::Error("Connection error : " + socket->LastErrStr(), socket->LastErrno());
  if (peer.uid != 0 && peer.uid != ::geteuid())
    throw Net::Error((boost::format("The peer at %1% runs as user %2%, neither root nor this "
                                    "tool's user") % path % peer.uid).str(),
                     EPERM);
  return Net::CreateSyncServerTransport(socket, Net::RequestDeadline());
}

// The supervisor that does not answer within the request deadline.
constexpr char kSupervisorSilent[] = "Network error: halvgard-supervisor service did not answer";

[[noreturn]] void RaiseConnectionError(const Net::Error& error, const char* as_root) {
  const char* message =
      error.ErrorNumber() == ETIMEDOUT ? kSupervisorSilent
      : ::geteuid() != 0
          ? "Couldn't connect to halvgard-supervisor service. Reason: Insufficient permissions."
          : as_root;
  const char* text = error.what();
  throw application_error(message, application_error::context("Unknown", 0, &typeid(error),
                                                              text != nullptr ? text : ""));
}

}  // namespace

namespace console_detail {
std::string& AppInfoFilePath() {
  static std::string path = kAppInfoFile;
  return path;
}
}  // namespace console_detail

std::string get_supervisor_addr_from_config() {
  const auto app_info = ReadConfig(console_detail::AppInfoFilePath(),
                                   "Couldn't parse the application configuration file %1%.");
  std::string conf;
  ParseValue(app_info, conf, "conf", "bvfw");
  const auto sv_config = ReadConfig(conf, "Couldn't parse the supervisor configuration file %1%.");
  std::string address;
  ParseValue(sv_config, address, "listenaddress", "");
  if (address.size() >= 2 && address.front() == '"' && address.back() == '"')
    address = address.substr(1, address.size() - 2);
  return address;
}

CommonFiles::Transport::SyncTransportP get_sv_transport() {
  try {
    const std::string address = get_supervisor_addr_from_config();
    if (address.empty())
      throw application_error(
          "Couldn't read the configuration file, or Supervisor address is not set.",
          APP_ERROR_CONTEXT());
    return ConnectTrusted(address);
  } catch (const Net::Error& error) {
    RaiseConnectionError(error, "Network error: Couldn't connect to halvgard-supervisor service");
  }
}

CommonFiles::Transport::SyncTransportP get_bl_transport() {
  CommonFiles::Transport::SyncTransportP sv_transport = get_sv_transport();
  try {
    Loom::Supervisor::Supervisor<Loom::protocol::SyncClient> supervisor(sv_transport);
    Loom::Supervisor::Settings::BLAddress reply;
    supervisor.Commands().GetBLAddress(Loom::Supervisor::Settings::ProductIdData(kProductId),
                                       reply);
    if (!reply.error.IsOk())
      throw application_error((boost::format("Couldn't connect to the application. Reason: %1%.") %
                               sv_error_type_to_str(reply.error.type)).str(),
                              APP_ERROR_CONTEXT());
    return ConnectTrusted(CommonFiles::conv::ConvertWString()(reply.address));
  } catch (const Net::Error& error) {
    RaiseConnectionError(error, "Network error: Couldn't connect to the application");
  }
}

const char* sv_error_type_to_str(Loom::Supervisor::Protocol::ErrorType::Type type) {
  using E = Loom::Supervisor::Protocol::ErrorType;
  switch (type) {
    case E::Unknown: return "Unknown";
    case E::Ok: return "OK";
    case E::ExecutionError: return "An execution error occurred";
    case E::PathNotFound: return "The specified path wasn't found";
    case E::AccessDenied: return "Access denied";
    case E::TooManyProcesses: return "Too many processes";
    case E::ProductAlreadyExists: return "The application already exists";
    case E::ProductNotFound: return "The application wasn't found";
    case E::ProductAlreadyStarted: return "The application already started";
    case E::ProductNotStarted: return "The application isn't started";
    case E::CommunicationError: return "A communication error occurred";
    case E::OperationInProgress: return "The operation is in progress";
    case E::TaskProcessNotFound: return "Couldn't find the task's process";
  }
  // A peer's newer value: the buffer is per thread so two threads' texts
  // never mix.
  thread_local char unknown[32];
  std::snprintf(unknown, sizeof unknown, "Unknown code(%d)", static_cast<int>(type));
  return unknown;
}

BLIface::Proxy::TaskP get_task_by_name(BLIface::Proxy::SettingsManagerSync& settings_manager,
                                       const std::string& name) {
  std::vector<BLIface::Proxy::TaskP> tasks;
  settings_manager.GetTaskList(tasks);
  for (const auto& task : tasks)
    if (CommonFiles::conv::ConvertWString()(task->GetTaskName()) == name) return task;
  return nullptr;
}

bool get_task_id_by_class(CommonFiles::Transport::SyncTransportP transport,
                          BLIface::Task::TaskClass::Type task_class,
                          Loom::Task::IdType& persistent_id, Loom::Task::IdType& runtime_id) {
  assert(transport && "No transport to the business-logic service");
  BLIface::Proxy::TaskManagerSync task_manager(BLIface::Proxy::CreateBLSyncClient(transport));
  std::vector<BLIface::Proxy::TaskP> tasks;
  task_manager.GetTaskList(tasks);
  for (const auto& task : tasks) {
    if (task->GetTaskClass() != task_class) continue;
    persistent_id = task->GetPersistentTaskId().Id();
    runtime_id = task->GetRuntimeTaskId().Id();
    return true;
  }
  return false;
}
