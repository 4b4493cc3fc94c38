#include "supervisor/src/supervisor/config/supervisor_config.h"

#include "Loom/serialize_util/serialize_util.h"
#include "Loom/settings/file_strategy.h"

namespace Loom {
namespace Supervisor {

void ReadSupervisorConfigText(SupervisorConfig& config, const std::string& text) {
  const fabric::Serialization::ConstContainerPtr container =
      Loom::SerializeUtil::ContainerSelector<Loom::SerializeUtil::DataFormat::Ini>::Create(text);
  fabric::Serialization::Serializer<SupervisorConfig>::Deserialize(
      config, *container, static_cast<const Loom::Settings::FileSerializationStrategy*>(nullptr));
}

void ReadSupervisorConfig(SupervisorConfig& config, const std::string& path) {
  Loom::SerializeUtil::Struct<SupervisorConfig, Loom::SerializeUtil::DataFormat::Ini,
                              Loom::Settings::FileSerializationStrategy>::Deserialize(config,
                                                                                        path);
}

}  // namespace Supervisor
}  // namespace Loom
