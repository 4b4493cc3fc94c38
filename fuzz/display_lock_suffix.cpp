// The lock file's suffix made from DISPLAY: the bytes up to the first NUL,
// as the environment holds them. Any value gives a suffix or none (no lock
// file); a suffix is a plain part of a file name: nothing but letters,
// digits, '.', '_' and '-', no "..", never empty.
#include <optional>
#include <string>

#include "admin_tools/qtgui/startup/lock_file_suffix.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::display_lock_suffix {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string display(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> suffix = startup::lockFileSuffix(display.c_str());
  if (!suffix) return 0;
  Check(!suffix->empty(), "a suffix is never empty");
  for (char c : *suffix) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    Check(plain, "a suffix holds only name characters");
  }
  Check(suffix->find("..") == std::string::npos, "a suffix holds no \"..\"");
  return 0;
}

}  // namespace fuzz::display_lock_suffix
