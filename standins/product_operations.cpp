#include "standins/product_operations.h"

#include <stdexcept>

#include "Loom/protocol/payload.h"
#include "bl_iface/bl_commands.h"
#include "bl_iface/control_types.h"

namespace Standins {

std::optional<fabric::Serialization::ContainerPtr> ProductOperationsService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  namespace C = BLIface::Commands;
  if (command.protocol_id != C::kInterface ||
      (command.id != C::ExportProduct && command.id != C::ImportProduct))
    return std::nullopt;
  if (!command.payload) throw std::runtime_error("request without a body");
  Vigil::Settings::Filename request;
  Loom::protocol::def_deserialize(request, command.payload);
  {
    CommonFiles::MutexLock lock(mutex_);
    requests_.emplace_back(command.id, request.Path);
  }
  Vigil::Settings::CommandError answer;
  if (refusal)
    answer = Vigil::Settings::CommandError(
        static_cast<Vigil::Settings::Protocol::ErrorType::Type>(refusal->Type), refusal->Code,
        refusal->Message);
  auto body = Loom::protocol::create_container();
  Loom::protocol::def_serialize(answer, body);
  return body;
}

std::vector<std::pair<id_t, std::string>> ProductOperationsService::Requests() const {
  CommonFiles::MutexLock lock(mutex_);
  return requests_;
}

}  // namespace Standins
