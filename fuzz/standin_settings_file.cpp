// Fuzz target: the stand-in product's settings file (all settings in one
// XML file, standins/settings_file.h), as import-settings and the product's
// start read it. The input is the file's text. What reads is written again
// and must read back equal. A text that is not such a file ends in the
// reader's std::runtime_error; any other exception, crash or sanitizer
// report is a fault.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "standins/settings_file.h"

namespace fuzz::standin_settings_file {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input input(data, size);
  const std::string text = input.Rest();
  Standins::SettingsFile first;
  try {
    first = Standins::ReadSettingsFile(text);
  } catch (const std::runtime_error&) {
    return 0;
  }
  const std::string written = Standins::WriteSettingsFile(first);
  Check(Standins::ReadSettingsFile(written) == first,
        "the written settings read back differently:\n" + written);
  return 0;
}

}  // namespace fuzz::standin_settings_file
