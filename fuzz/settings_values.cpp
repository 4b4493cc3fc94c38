// Fuzz target: single settings values by name, as get-var and set-var take
// them from the command line, on the update settings (nested sections and a
// list of sections) and the product settings. The input is lines: a line with
// '=' is a name=value pair, any other a name; the first byte picks the
// structure. A selection or change that does not fit ends in the documented
// errors; any other exception, crash or sanitizer report is a fault.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "common_files/exception.h"
#include "fabric/error/error.h"

namespace fuzz::settings_values {
namespace {

template <class T>
void Exercise(const std::vector<std::string>& names, const ini_properties& properties) {
  // Warnings and findings go to standard error; keep the runs quiet.
  std::ostringstream sink;
  std::streambuf* const err = std::cerr.rdbuf(sink.rdbuf());
  try {
    T settings;
    std::ostringstream out;
    try {
      if (!names.empty()) select_from_structure(settings, names, out);
    } catch (const application_error&) {
    }
    // Exactly the documented errors of Details::modify_structure_impl.
    try {
      Details::modify_structure_impl(settings, properties);
    } catch (const CommonFiles::Exception&) {
    } catch (const fabric::Error&) {
    } catch (const CommonFiles::Util::StringToItemEnumError&) {
    } catch (const application_error&) {
    }
  } catch (...) {
    std::cerr.rdbuf(err);
    throw;
  }
  std::cerr.rdbuf(err);
}

}  // namespace
}  // namespace fuzz::settings_values

namespace fuzz::settings_values {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input input(data, size);
  const std::uint8_t pick = input.Byte();
  std::istringstream lines(input.Rest());
  std::vector<std::string> names;
  ini_properties properties;
  for (std::string line; std::getline(lines, line);) {
    const std::string::size_type equals = line.find('=');
    if (equals == std::string::npos)
      names.push_back(line);
    else
      properties.emplace_back(std::make_pair(line.substr(0, equals), line.substr(equals + 1)));
  }
  if (pick & 1)
    Exercise<ConfiguratorIface::Settings::ProductSettings>(names, properties);
  else
    Exercise<Loom::Settings::UpdateSettings>(names, properties);
  return 0;
}

}  // namespace fuzz::settings_values
