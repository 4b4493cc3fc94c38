// Fuzz target: the supervisor's configuration file text through the INI
// container and the configuration's reader. A text that is not a
// configuration ends in the reader's, the container's or the enumeration's
// error (all of the standard family); any other exception, crash or
// sanitizer report is a fault.
#include "fuzz/fuzz_target.h"
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "supervisor/src/supervisor/config/supervisor_config.h"

namespace fuzz::sv_config {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)locale;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Loom::Supervisor::SupervisorConfig config("", "", "");
  try {
    Loom::Supervisor::ReadSupervisorConfigText(config, text);
  } catch (const std::exception&) {
  }
  return 0;
}

}  // namespace fuzz::sv_config
