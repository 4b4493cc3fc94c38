// Fuzz target: a settings file as the control tool reads it (parse, name
// check, fields), for every settings structure in both forms. The first byte
// picks the structure (its value modulo their number) and the form (its top
// bit: XML); the rest is the file's text. What reads is written again and
// must read back equal (the XML as the container writes it; re-indentation
// drops the blanks of a blanks-only text, as it is meant to). A text that is
// not a file of the structure ends in the documented errors of the readers;
// any other exception, crash or sanitizer report is a fault.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Loom/serialize_util/serialize_util.h"
#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "common_files/exception.h"
#include "fabric/error/error.h"
#include "fuzz/settings_pick.h"

namespace fuzz::settings_file {
namespace {

using Loom::SerializeUtil::DataFormat;

template <class T>
void RoundTrip(const std::string& text, DataFormat::Type format) {
  T first;
  // Exactly the reader's documented errors (Details::read_structure_impl).
  try {
    Details::read_structure_text(text, first, format);
  } catch (const CommonFiles::Exception&) {
    return;
  } catch (const fabric::Error&) {
    return;
  } catch (const CommonFiles::Util::StringToItemEnumError&) {
    return;
  }
  std::ostringstream written;
  write_structure(first, format, written, format == DataFormat::Ini);
  T second;
  Details::read_structure_text(written.str(), second, format);
  fuzz::Check(second == first, "the written settings read back differently:\n" + written.str());
}

const std::vector<SettingsReader>& Readers() {
  static const std::vector<SettingsReader> readers = {
#define HALVGARD_FUZZ_READER(T) [](const std::string& text, DataFormat::Type f) { RoundTrip<T>(text, f); },
      HALVGARD_SETTINGS_FILE_STRUCTURES(HALVGARD_FUZZ_READER)
#undef HALVGARD_FUZZ_READER
  };
  return readers;
}

}  // namespace
}  // namespace fuzz::settings_file

namespace fuzz::settings_file {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  return ReadPickedSettings(Readers(), data, size);
}

}  // namespace fuzz::settings_file
