// Fuzz target: the application information file's text through the INI
// reader, the section and key look-ups and the user and group look-ups. A
// text that is no complete application information file ends in
// CommonFiles::Exception; any other exception, crash or sanitizer report is
// a fault.
#include "fuzz/fuzz_target.h"
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "common_files/exception.h"
#include "supervisor/src/supervisor/config/app_info_config.h"

namespace fuzz::app_info {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)locale;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    Loom::Supervisor::AppInfoConfiguration config(in, "fuzz");
  } catch (const CommonFiles::Exception&) {
  }
  return 0;
}

}  // namespace fuzz::app_info
