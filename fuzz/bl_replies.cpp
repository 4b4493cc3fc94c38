// The product's answers to the business-logic requests, decoded through the
// client side of the business-logic interface (bl_iface) as the control tool
// and the desktop client use it: the task list printed as the control tool
// prints it, a task's states, start time and progress, and each class's
// task settings written as XML and INI. The first byte picks the operation;
// every request the operation sends is answered from the rest, in order
// (fuzz/scripted_peer.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "Loom/protocol/error.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/commands/setman_handler.h"
#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "bl_iface/bl_commands.h"
#include "bl_iface/bl_error.h"
#include "bl_iface/settings_manager_proxy.h"
#include "bl_iface/task_manager_proxy.h"
#include "common_files/exception.h"
#include "common_files/transport/error.h"
#include "common_files/transport/sync_transport.h"
#include "fabric/error/error.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scripted_peer.h"

namespace fuzz::bl_replies {
namespace {

using BLIface::Proxy::SettingsManagerSync;
using BLIface::Proxy::TaskImpl;
using BLIface::Proxy::TaskP;
using Loom::SerializeUtil::DataFormat;

using Operation = std::function<void(SettingsManagerSync&, const BLIface::BLSyncClientP&, Input&)>;

TaskP SomeTask(const BLIface::BLSyncClientP& client, BLIface::Task::TaskClass::Type task_class,
               Input& in) {
  const long long id = in.Number<std::int32_t>();
  const long long run = in.Number<std::int8_t>();
  return std::make_shared<TaskImpl>(id, run, L"task", task_class, client);
}

template <class S>
void Show(const S& settings) {
  std::ostringstream out;
  write_structure(settings, DataFormat::Xml, out, true);
  write_structure(settings, DataFormat::Ini, out, false);
}

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> all = {
      [](SettingsManagerSync& settings, const BLIface::BLSyncClientP&, Input&) {
        std::vector<TaskP> tasks;
        settings.GetTaskList(tasks);
        std::ostringstream out;
        for (const TaskP& task : tasks) write_task_record(out, *task);
      },
      [](SettingsManagerSync&, const BLIface::BLSyncClientP& client, Input& in) {
        const TaskP task = SomeTask(client, BLIface::Task::TaskClass::ODS, in);
        (void)task->GetCurrentTaskState();
        (void)task->GetPreviousTaskState();
        (void)task->GetTaskStartTime();
        (void)task->GetRuntimeTaskId();
        (void)task->GetTaskProgressPercent();
      },
      [](SettingsManagerSync& settings, const BLIface::BLSyncClientP&, Input&) {
        ConfiguratorIface::Settings::ProductSettings product;
        settings.GetProductSettings(product);
        Show(product);
      },
#define HALVGARD_FUZZ_CLASS_SETTINGS_(Name, Number, S)                              \
  [](SettingsManagerSync& settings, const BLIface::BLSyncClientP& client, Input& in) { \
    S values;                                                                       \
    settings.Get##Name##TaskSettings(                                               \
        SomeTask(client, static_cast<BLIface::Task::TaskClass::Type>(Number), in), values); \
    Show(values);                                                                   \
  },
      BLIFACE_TASK_CLASSES(HALVGARD_FUZZ_CLASS_SETTINGS_)
#undef HALVGARD_FUZZ_CLASS_SETTINGS_
  };
  return all;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input in(data, size);
  const Operation& operation = Operations()[in.Byte() % Operations().size()];
  auto client = BLIface::Proxy::CreateBLSyncClient(std::make_shared<ScriptedPeer>(in));
  SettingsManagerSync settings(client);
  try {
    operation(settings, client, in);
  } catch (const BLIface::Error&) {
    // Every failed request, the transport's included.
  } catch (const Loom::protocol::Error&) {
  } catch (const CommonFiles::Transport::Error&) {
  } catch (const fabric::Error&) {
  } catch (const CommonFiles::Util::EnumException&) {
    // An unlisted enumeration number, refused when read or when printed.
  }
  return 0;
}

}  // namespace fuzz::bl_replies
