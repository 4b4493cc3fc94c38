// The control tool's road to the business-logic service, and finding a task
// by its name there.
#pragma once

#include <string>

#include "bl_iface/settings_manager_proxy.h"
#include "common_files/transport/sync_transport.h"

// A blocking transport connected to the business-logic service of the
// product (application 1415): the supervisor's address from its
// configuration (get_supervisor_addr_from_config), the service's address from
// the supervisor. Throws application_error "Couldn't connect to the
// application. Reason: %1%." with the supervisor's refusal, or the connection
// failure's text.
CommonFiles::Transport::SyncTransportP get_bl_transport();

// The first task of the service's list whose name, in the locale's multibyte
// text, equals `name` exactly; empty when none does.
BLIface::Proxy::TaskP get_task_by_name(BLIface::Proxy::SettingsManagerSync& settings,
                                       const std::string& name);

#ifdef HALVGARD_CONSOLE_TEST_HOOKS
namespace transp_utils_testing {
// Connects get_bl_transport to the local socket at `path` without asking the
// supervisor; empty puts the road back.
void SetBLAddress(const std::string& path);
}  // namespace transp_utils_testing
#endif
