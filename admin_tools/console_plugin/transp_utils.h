// The road from the control tool to the product's services.
#pragma once

#include <string>

#include "supervisor/src/supervisor/protocol/sv_enums.h"

// The application information file of the product (application 1415).
inline constexpr const char* kAppInfoFile = "/var/opt/brimvault/apps/1415";

// The supervisor's listening address: key "conf" of section "bvfw" of the
// application information file names the supervisor's configuration file,
// whose key "listenaddress" before any section holds it; one pair of
// enclosing double quotes is removed. May be empty. Both files must be
// readable regular files (TryAccess). Throws application_error
// "Couldn't parse the application configuration file %1%.", "Couldn't parse
// the supervisor configuration file %1%." or ParseValue's messages.
std::string get_supervisor_addr_from_config();

#ifdef HALVGARD_CONSOLE_TEST_HOOKS
namespace transp_utils_testing {
// Reads the application information file from `path` instead; empty puts
// the installation's path back.
void SetAppInfoFile(const std::string& path);
}  // namespace transp_utils_testing
#endif

// The user's text of a supervisor outcome. A value outside the known ones
// gives "Unknown code(<value>)" in a buffer of the calling thread, which its
// next such call overwrites.
const char* sv_error_type_to_str(Loom::Supervisor::Protocol::ErrorType::Type type);
