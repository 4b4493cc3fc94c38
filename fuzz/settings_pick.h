// The settings targets' input: one byte that picks the structure (its value
// modulo their number) and the form (its top bit: XML), then the file's
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Loom/serialize_util/serialize_util.h"
#include "fuzz/fuzz_target.h"

namespace fuzz {

// Reads one settings file's text in one form, for one structure.
using SettingsReader =
    std::function<void(const std::string&, Loom::SerializeUtil::DataFormat::Type)>;

// Hands the rest of the input to the reader and the form its first byte
// picks.
inline int ReadPickedSettings(const std::vector<SettingsReader>& readers,
                              const std::uint8_t* data, std::size_t size) {
  using Loom::SerializeUtil::DataFormat;
  UseUtf8Locale();
  Input input(data, size);
  const std::uint8_t pick = input.Byte();
  const DataFormat::Type format = (pick & 0x80) ? DataFormat::Xml : DataFormat::Ini;
  readers[(pick & 0x7f) % readers.size()](input.Rest(), format);
  return 0;
}

}  // namespace fuzz
