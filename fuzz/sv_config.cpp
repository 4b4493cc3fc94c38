// Fuzz target: the supervisor's configuration file text through the INI
// container and the configuration's reader. A text that is not a
// configuration ends in the reader's documented errors (the INI reader's and
// the container's, fabric::Error, and the enumeration's name error); any
// other exception, crash or sanitizer report is a fault. What reads is
// written again in the same strategy without error.
#include "fuzz/fuzz_target.h"
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "Loom/settings/file_strategy.h"
#include "common_files/exception.h"
#include "fabric/error/error.h"
#include "fabric/serialization/ini_container.h"
#include "supervisor/src/supervisor/config/supervisor_config.h"

namespace fuzz::sv_config {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)locale;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Loom::Supervisor::SupervisorConfig config("", "", "");
  try {
    Loom::Supervisor::ReadSupervisorConfigText(config, text);
  } catch (const fabric::Error&) {
    return 0;
  } catch (const CommonFiles::Util::StringToItemEnumError&) {
    return 0;
  }
  auto written = fabric::Serialization::IniFile::CreateContainer();
  fabric::Serialization::Serializer<Loom::Supervisor::SupervisorConfig>::Serialize(
      config, *written, static_cast<const Loom::Settings::FileSerializationStrategy*>(nullptr));
  return 0;
}

}  // namespace fuzz::sv_config
