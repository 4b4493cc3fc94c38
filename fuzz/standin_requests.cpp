// The stand-in product's decoding of the requests its services take
// (standins/payload_io.h): the first byte picks a request structure, the rest
// is the payload as the protocol server hands it over. A refusal is any
// std::exception, which the server answers with status 5; a request that
// reads is written again and must read back equal.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "Loom/protocol/payload.h"
#include "bl_iface/bl_commands.h"
#include "bl_iface/control_types.h"
#include "event_manager_iface/subscribe_types.h"
#include "event_storage/src/client/sync_client.h"
#include "fuzz/fuzz_target.h"
#include "quarantine_iface/src/quarantine_protocol.h"
#include "schedule/src/settings/schedule_settings.h"
#include "standins/payload_io.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace fuzz::standin_requests {
namespace {

namespace BLS = BLIface::Settings;
namespace EMS = EventManagerIface::Settings;
namespace ES = Vigil::EventStorage;
namespace Q = Vigil::Quarantine;
namespace St = Vigil::Statistics;
namespace VS = Vigil::Settings;
namespace VSS = Vigil::Settings::Schedule;

template <class Request>
void Decode(const std::uint8_t* first, const std::uint8_t* last) {
  Standins::Command command{};
  command.payload = Loom::protocol::create_container(first, last);
  Request request;
  try {
    request = Standins::Read<Request>(command);
  } catch (const std::exception&) {
    return;
  }
  command.payload = Standins::Write(request);
  Request again;
  try {
    again = Standins::Read<Request>(command);
  } catch (const std::exception& e) {
    throw Finding(std::string("a request read is refused once written again: ") + e.what());
  }
  if constexpr (requires { request == again; })
    Check(request == again, "a request written again reads back equal");
}

// Every request structure a stand-in service reads, the per-class settings
// requests from the class table.
const std::vector<std::function<void(const std::uint8_t*, const std::uint8_t*)>>& Decoders() {
  static const std::vector<std::function<void(const std::uint8_t*, const std::uint8_t*)>> all = {
      Decode<BLS::Proto_Set_Product_Settings>,
      Decode<BLS::Proto_TaskName>,
      Decode<Loom::Settings::TaskID>,
#define HALVGARD_FUZZ_CLASS_REQUESTS_(Cls, Number, S) \
  Decode<BLS::Proto_Set_##Cls##_Settings>, Decode<BLS::Proto_Create_##Cls##_Settings>,
      BLIFACE_TASK_CLASSES(HALVGARD_FUZZ_CLASS_REQUESTS_)
#undef HALVGARD_FUZZ_CLASS_REQUESTS_
      Decode<EMS::SubscriptionAddress>,
      Decode<EMS::SubscriptionId>,
      Decode<EMS::SubscriptionInfo>,
      Decode<ES::ExtractParams>,
      Decode<ES::Filter>,
      Decode<Q::ExportInfo>,
      Decode<Q::ImportInfo>,
      Decode<Q::Object>,
      Decode<Q::QuarantineID>,
      Decode<Q::RestoreInfo>,
      Decode<Q::SQLFilter>,
      Decode<Q::StatFilter>,
      Decode<St::DateInterval>,
      Decode<St::DateIntervalSegments>,
      Decode<St::DateIntervalTaskId>,
      Decode<St::RuntimeTaskId>,
      Decode<St::TaskId>,
      Decode<VS::Filename>,
      Decode<VS::ScanRequest>,
      Decode<VSS::ScheduleQuery>,
      Decode<VS::TaskRules>,
  };
  return all;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  UseUtf8Locale();
  Decoders()[data[0] % Decoders().size()](data + 1, data + size);
  return 0;
}

}  // namespace fuzz::standin_requests
