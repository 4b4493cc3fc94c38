#include "admin_tools/console_plugin/ini_helpers.h"

#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"

std::string& ParseValue(const CommonFiles::IniParser::IniFileStructure& document,
                        std::string& value, const std::string& name,
                        const std::string& section) {
  namespace ini = CommonFiles::IniParser;
  const std::vector<ini::Entry>* entries = &document.entries;
  if (!section.empty()) {
    const ini::Section* found = ini::ifindSection(document, section.c_str());
    if (!found)
      throw application_error((boost::format("Couldn't find the %1% section.") % section).str(),
                              APP_ERROR_CONTEXT());
    entries = &found->entries;
  }
  const ini::Entry* entry = ini::ifindEntry(*entries, name.c_str());
  if (!entry)
    throw application_error(
        (boost::format("Couldn't find the %1% setting in the %2% section.") % name % section).str(),
        APP_ERROR_CONTEXT());
  value = entry->value;
  return value;
}
