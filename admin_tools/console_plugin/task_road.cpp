/*
 * Gives the task commands their connection to the business-logic service, the address of a task
 * found by its class, and strict parsing of typed numbers. A caller opens the transport first and
 * hands it to the look-up, which builds its own client on it. Connection failures are thrown,
 * while an absent task or a malformed number comes back as an empty optional.
 */
#include "admin_tools/console_plugin/task_road.h"

#include <charconv>
#include <vector>

#include "admin_tools/console_plugin/app_error.h"
#include "bl_iface/settings_manager_proxy.h"
#include "libnet/sync_transport.h"

namespace {

std::string& bl_socket() {
  static std::string path;
  return path;
}

template <class T>
std::optional<T> parse_whole(const std::string& text) {
  if (text.empty() || text[0] == '+') return std::nullopt;
  T value{};
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value, 10);
  // Text left over after the digits is refused, so "12x" fails at the x; from_chars skips no
  // blanks, so " 12" fails as well. A value beyond the type sets the error: 4294967296 does not
  // fit 32 bits.
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace

#ifdef HALVGARD_CONSOLE_TEST_HOOKS
// The path is read at each opening, so a change counts from the next open_bl_transport call.
void task_road_testing::SetBLSocket(const std::string& path) { bl_socket() = path; }
#endif

CommonFiles::Transport::SyncTransportP open_bl_transport() {
  if (bl_socket().empty())
    throw application_error("Network error: Couldn't connect to the application",
                            APP_ERROR_CONTEXT());
  try {
    return Net::CreateSyncClientTransport(Net::Net_addr<1>(bl_socket()), -1);
  } catch (const std::exception&) {
    throw application_error("Network error: Couldn't connect to the application",
                            APP_ERROR_CONTEXT());
  }
}

std::optional<TaskAddress> find_task_by_class(const CommonFiles::Transport::SyncTransportP& transport,
                                              BLIface::Task::TaskClass::Type task_class) {
  BLIface::Proxy::SettingsManagerSync settings(BLIface::Proxy::CreateBLSyncClient(transport));
  std::vector<BLIface::Proxy::TaskP> tasks;
  settings.GetTaskList(tasks);
  for (const auto& task : tasks) {
    if (task->GetTaskClass() != task_class) continue;
    // A task without a run is addressed with runtime identifier 0.
    const BLIface::Task::TaskID run = task->GetRuntimeTaskId();
    return TaskAddress{task->GetPersistentTaskId().Id(), run.IsNull() ? 0 : run.Id()};
  }
  return std::nullopt;
}

std::optional<unsigned int> parse_unsigned32(const std::string& text) {
  // Refuses every minus sign, "-0" included.
  if (!text.empty() && text[0] == '-') return std::nullopt;
  return parse_whole<unsigned int>(text);
}

std::optional<long long> parse_signed64(const std::string& text) {
  return parse_whole<long long>(text);
}
