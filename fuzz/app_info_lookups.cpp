// The management tools' look-ups in the application information file
// (admin_tools/service_road, admin_tools/console_plugin/ini_helpers.h): the
// file's text through the tools' INI reader, then the values the tools read
// from it (the supervisor's configuration, "conf" of "bvfw"; the control
// tool's run folder, "var" of "paths") and one more named by the input. The
// input: a length byte and that many bytes of key, the same for the section,
// then the file's text.
//
// A look-up finds the same entry whatever the ASCII letter case of the names
// asked for, and the control tool's reading gives that value or exactly the
// refusal its contract words for what is missing.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/ini_helpers.h"
#include "admin_tools/service_road/service_road.h"
#include "common_files/ini_parser.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::app_info_lookups {
namespace {

using Vigil::Road::Missing;

std::string Flip(std::string text) {
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80) c = static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
  }
  return text;
}

void LookUp(const CommonFiles::IniParser::IniFileStructure& document, const std::string& key,
            const std::string& section) {
  Missing missing = Missing::Key;
  const std::string* value = Vigil::Road::FindIniValue(document, key, section, missing);
  Missing flipped_missing = Missing::Key;
  const std::string* flipped =
      Vigil::Road::FindIniValue(document, Flip(key), Flip(section), flipped_missing);
  Check(value == flipped, "the letter case of the names changed what was found");
  if (!value) Check(missing == flipped_missing, "the letter case changed what was missing");

  std::string read;
  try {
    ParseValue(document, read, key, section);
  } catch (const application_error& e) {
    Check(!value, "a value was found and the control tool refused it");
    const std::string expected =
        missing == Missing::Section
            ? "Couldn't find the " + section + " section."
            : "Couldn't find the " + key + " setting in the " + section + " section.";
    // The message is a C string: a name with a NUL ends it there.
    Check(e.what() == std::string(expected.c_str()),
          std::string("an unexpected refusal: ") + e.what());
    return;
  }
  Check(value && read == *value, "the control tool read another value than the road");
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::string key = in.Bytes(32);
  const std::string section = in.Bytes(32);
  const std::string text = in.Rest();
  CommonFiles::IniParser::IniFileStructure document;
  // A text that does not parse is refused whole: the tools say so and read nothing.
  if (!CommonFiles::IniParser::parseIniFileContent(text.begin(), text.end(), document)) return 0;
  LookUp(document, "conf", "bvfw");
  LookUp(document, "var", "paths");
  LookUp(document, key, section);
  return 0;
}

}  // namespace fuzz::app_info_lookups
