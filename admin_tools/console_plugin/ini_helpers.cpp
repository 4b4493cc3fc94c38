/*
 * Fetches single values from a parsed INI document and turns a failed look-up into an error
 * message. FindIniValue does the search and reports through `missing` whether the section or the
 * key was absent.
 */
#include "admin_tools/console_plugin/ini_helpers.h"

#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"

void RaiseMissingValue(Vigil::Road::Missing what, const std::string& name,
                       const std::string& section) {
  if (what == Vigil::Road::Missing::Section)
    throw application_error((boost::format("Couldn't find the %1% section.") % section).str(),
                            APP_ERROR_CONTEXT());
  throw application_error(
      (boost::format("Couldn't find the %1% setting in the %2% section.") % name % section).str(),
      APP_ERROR_CONTEXT());
}

std::string& ParseValue(const CommonFiles::IniParser::IniFileStructure& document,
                        std::string& value, const std::string& name,
                        const std::string& section) {
  Vigil::Road::Missing missing = Vigil::Road::Missing::Key;
  const std::string* found = Vigil::Road::FindIniValue(document, name, section, missing);
  // RaiseMissingValue does not return, so `found` is valid below, and `value` keeps its old
  // content on failure.
  if (found == nullptr) RaiseMissingValue(missing, name, section);
  value = *found;
  return value;
}
