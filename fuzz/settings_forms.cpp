// Fuzz target: one settings file, read as the control tool reads it, then
// carried through every other form the same settings take: the INI file,
// the XML file in the one-line form of the container and in the indented
// form the tool writes, and the binary form sent to the product. Each must
// give back what was read: settings that any form changes (a NUL cut, a
// control character written as "?") would leave the product as they were
// read and be exported otherwise. The one difference allowed is the
// indented XML's: a text of blanks only is written as an empty element, as
// the normalised form of a settings file is meant to be; that form must read
// back as the one-line form with such texts emptied.
//
// Input: as settings_file's, one byte that picks the structure (its value
// modulo their number) and the form (its top bit: XML), then the file's
// text. A text that is no file of the structure ends in the reader's
// documented errors.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Loom/protocol/payload.h"
#include "Loom/serialize_util/serialize_util.h"
#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "common_files/exception.h"
#include "fabric/error/error.h"
#include "fuzz/settings_pick.h"

namespace fuzz::settings_forms {
namespace {

using Loom::SerializeUtil::DataFormat;

template <class T>
bool Read(const std::string& text, DataFormat::Type format, T& settings) {
  try {
    Details::read_structure_text(text, settings, format);
  } catch (const CommonFiles::Exception&) {
    return false;
  } catch (const fabric::Error&) {
    return false;
  } catch (const CommonFiles::Util::StringToItemEnumError&) {
    return false;
  }
  return true;
}

template <class T>
std::string Write(const T& settings, DataFormat::Type format, bool normalise) {
  std::ostringstream out;
  write_structure(settings, format, out, normalise);
  return out.str();
}

// What the product is sent and answers with.
template <class T>
T ThroughTheWire(const T& settings) {
  const fabric::Serialization::ContainerPtr sent = Loom::protocol::create_container();
  Loom::protocol::def_serialize(settings, sent);
  std::vector<unsigned char> bytes;
  sent->GetBinary(bytes, false);
  const auto received = Loom::protocol::create_container(bytes.data(), bytes.data() + bytes.size());
  Check(received != nullptr, "the binary form of settings does not parse");
  T back;
  Loom::protocol::def_deserialize(back, received);
  return back;
}

// The one-line XML with every text of blanks only (a carriage return is
// written as a reference) made empty: in that form an element holds either
// text or elements, and a text never holds a raw '<'.
std::string WithoutBlankTexts(const std::string& one_line) {
  std::string out;
  std::size_t i = 0;
  while (i < one_line.size()) {
    out += one_line[i];
    if (one_line[i++] != '>') continue;
    std::size_t end = i;
    for (;;) {
      if (end < one_line.size() && std::string(" \t\n").find(one_line[end]) != std::string::npos)
        ++end;
      else if (one_line.compare(end, 5, "&#13;") == 0)
        end += 5;
      else
        break;
    }
    if (end > i && one_line.compare(end, 2, "</") == 0) i = end;
  }
  return out;
}

template <class T>
void AcrossForms(const std::string& text, DataFormat::Type format) {
  T first;
  if (!Read(text, format, first)) return;
  const auto same = [&](bool equal, const char* form, const std::string& written) {
    Check(equal, std::string("settings read from ") + (format == DataFormat::Xml ? "XML" : "INI") +
                     " come back otherwise from the " + form + " form:\n" + written);
  };

  same(ThroughTheWire(first) == first, "binary", "");

  const std::string ini = Write(first, DataFormat::Ini, false);
  T from_ini;
  same(Read(ini, DataFormat::Ini, from_ini) && from_ini == first, "INI", ini);

  const std::string one_line = Write(first, DataFormat::Xml, false);
  T from_xml;
  same(Read(one_line, DataFormat::Xml, from_xml) && from_xml == first, "XML", one_line);

  T expected;
  Check(Read(WithoutBlankTexts(one_line), DataFormat::Xml, expected),
        "settings XML with its blank texts emptied does not read:\n" + one_line);
  const std::string indented = Write(first, DataFormat::Xml, true);
  T from_indented;
  same(Read(indented, DataFormat::Xml, from_indented) && from_indented == expected,
       "indented XML", indented);
}

const std::vector<SettingsReader>& Readers() {
  static const std::vector<SettingsReader> readers = {
#define HALVGARD_FUZZ_READER(T) \
  [](const std::string& text, DataFormat::Type f) { AcrossForms<T>(text, f); },
      HALVGARD_SETTINGS_FILE_STRUCTURES(HALVGARD_FUZZ_READER)
#undef HALVGARD_FUZZ_READER
  };
  return readers;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  return ReadPickedSettings(Readers(), data, size);
}

}  // namespace fuzz::settings_forms
