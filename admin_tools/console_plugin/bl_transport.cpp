/*
 * Reaches the service in two hops: the configuration gives the supervisor's address, and the
 * supervisor gives the service's. A standard exception from the supervisor request and a refusal
 * inside its reply both go through CannotConnect, so the user sees one form of message.
 * get_task_by_name works on a proxy that the caller has already set up.
 */
#include "admin_tools/console_plugin/bl_transport.h"

#include <exception>

#include <boost/format.hpp>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "libnet/sync_transport.h"

namespace {

// The product's application identifier.
constexpr int kApplicationId = 1415;

// Stays empty unless the test hook is compiled in and sets it, so otherwise the supervisor is
// asked.
std::string& TestAddress() {
  static std::string path;
  return path;
}

CommonFiles::Transport::SyncTransportP Connect(const std::string& path) {
  return Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1);
}

[[noreturn]] void CannotConnect(const std::string& reason) {
  throw application_error(
      (boost::format("Couldn't connect to the application. Reason: %1%.") % reason).str(),
      APP_ERROR_CONTEXT());
}

}  // namespace

#ifdef HALVGARD_CONSOLE_TEST_HOOKS
void transp_utils_testing::SetBLAddress(const std::string& path) { TestAddress() = path; }
#endif

CommonFiles::Transport::SyncTransportP get_bl_transport() {
  if (!TestAddress().empty()) return Connect(TestAddress());
  // Read outside the try block, so a configuration error keeps its own words.
  const std::string supervisor = get_supervisor_addr_from_config();
  Loom::Supervisor::Settings::BLAddress reply;
  try {
    Loom::Supervisor::Supervisor<Loom::protocol::SyncClient> client(Connect(supervisor));
    client.Commands().GetBLAddress(Loom::Supervisor::Settings::ProductIdData(kApplicationId),
                                   reply);
  } catch (const application_error&) {
    // application_error is itself a std::exception; without this clause the last handler would
    // wrap its message in a second "Couldn't connect" sentence.
    throw;
  } catch (const CommonFiles::Exception& e) {
    CannotConnect(e.Description());
  } catch (const std::exception& e) {
    CannotConnect(e.what());
  }
  if (!reply.error.IsOk())
    CannotConnect(reply.error.message.empty()
                      ? std::string(sv_error_type_to_str(reply.error.type))
                      : CommonFiles::conv::ConvertWString()(reply.error.message));
  return Connect(CommonFiles::conv::ConvertWString()(reply.address));
}

BLIface::Proxy::TaskP get_task_by_name(BLIface::Proxy::SettingsManagerSync& settings,
                                       const std::string& name) {
  std::vector<BLIface::Proxy::TaskP> tasks;
  settings.GetTaskList(tasks);
  // Null entries are skipped, and of two tasks with the same name the earlier one is returned.
  for (const auto& task : tasks)
    if (task && CommonFiles::conv::ConvertWString()(task->GetTaskName()) == name) return task;
  return nullptr;
}
