// The product's answers to the business-logic requests, decoded through the
// client side of the business-logic interface (bl_iface) as the control tool
// and the desktop client use it: the task list printed as the control tool
// prints it, a task's states, start time and progress, and each class's
// task settings written as XML and INI. The first byte picks the operation;
// every request the operation sends is answered from the rest, in order:
// one status byte (0xF0 to 0xFF a failed status 0 to 15, anything else
// success), a 2-byte length and that many payload bytes, behind a header
// that matches the request.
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

namespace fuzz::bl_replies {
namespace {

using BLIface::Proxy::SettingsManagerSync;
using BLIface::Proxy::TaskImpl;
using BLIface::Proxy::TaskP;
using Loom::SerializeUtil::DataFormat;

// Answers each request with the next answer of the input, under a header of
// the answer type and command identifier the request expects.
class ScriptedProduct : public CommonFiles::Transport::ISyncTransport {
 public:
  explicit ScriptedProduct(Input& in) : in_(in) {}

  void Send(CommonFiles::Transport::ByteRange request) override {
    const auto field = [&](std::size_t at, std::size_t width) {
      std::uint64_t value = 0;
      for (std::size_t i = 0; i < width && request.first + at + i < request.second; ++i)
        value |= static_cast<std::uint64_t>(request.first[at + i]) << (8 * i);
      return value;
    };
    type_ = static_cast<std::uint32_t>(field(0, 4));
    // Commands and events carry their identifier at 28, IPC requests at 4.
    id_ = field(type_ < 2 ? 28 : 4, 8);
  }

  CommonFiles::Transport::ByteRange Recv() override {
    // As a socket transport's end of data.
    if (in_.Left() == 0)
      throw CommonFiles::Transport::Error(CommonFiles::Transport::ErrorReason::PeerClosed);
    const std::uint8_t status_byte = in_.Byte();
    const std::uint32_t status = status_byte >= 0xF0 ? status_byte - 0xF0u : 0;
    std::size_t length = in_.Number<std::uint16_t>();
    answer_.clear();
    const auto put = [&](std::uint64_t value, std::size_t width) {
      for (std::size_t i = 0; i < width; ++i) answer_.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    put(type_ + 4, 4);
    put(id_, 8);
    put(0, 8);
    put(status, 4);
    for (; length > 0 && in_.Left() > 0; --length) answer_.push_back(in_.Byte());
    return {answer_.data(), answer_.data() + answer_.size()};
  }

 private:
  Input& in_;
  std::uint32_t type_ = 0;
  std::uint64_t id_ = 0;
  std::vector<unsigned char> answer_;
};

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
  auto client = BLIface::Proxy::CreateBLSyncClient(std::make_shared<ScriptedProduct>(in));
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
