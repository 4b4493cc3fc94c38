#include "admin_tools/console_plugin/transp_utils.h"

#include <unistd.h>

#include <cstdio>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/ini_helpers.h"
#include "common_files/ini_parser.h"

namespace {

std::string& AppInfoFile() {
  static std::string path = kAppInfoFile;
  return path;
}

CommonFiles::IniParser::IniFileStructure ReadConfig(const std::string& path, const char* failure) {
  TryAccess(path, R_OK, true);
  CommonFiles::IniParser::IniFileStructure document;
  if (!CommonFiles::IniParser::parseIniFile(path, document))
    throw application_error((boost::format(failure) % path).str(), APP_ERROR_CONTEXT());
  return document;
}

}  // namespace

#ifdef HALVGARD_CONSOLE_TEST_HOOKS
void transp_utils_testing::SetAppInfoFile(const std::string& path) {
  AppInfoFile() = path.empty() ? std::string(kAppInfoFile) : path;
}
#endif

std::string get_supervisor_addr_from_config() {
  const auto app_info =
      ReadConfig(AppInfoFile(), "Couldn't parse the application configuration file %1%.");
  std::string conf;
  ParseValue(app_info, conf, "conf", "bvfw");
  const auto sv_config = ReadConfig(conf, "Couldn't parse the supervisor configuration file %1%.");
  std::string address;
  ParseValue(sv_config, address, "listenaddress", "");
  if (address.size() >= 2 && address.front() == '"' && address.back() == '"')
    address = address.substr(1, address.size() - 2);
  return address;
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
