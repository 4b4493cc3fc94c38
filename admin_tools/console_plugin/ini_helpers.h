// Reading single values of parsed INI files.
#pragma once

#include <string>

#include "admin_tools/service_road/service_road.h"
#include "common_files/ini_parser.h"

// Stores in `value` and returns the value text, verbatim (quotes included),
// of the first entry called `name` (any letter case) in the first section
// called `section` (any letter case; empty: the entries before the first
// section header). Throws application_error "Couldn't find the %1% section."
// or "Couldn't find the %1% setting in the %2% section.".
std::string& ParseValue(const CommonFiles::IniParser::IniFileStructure& document,
                        std::string& value, const std::string& name,
                        const std::string& section);

// Throws ParseValue's application_error for what a look-up did not find.
[[noreturn]] void RaiseMissingValue(Vigil::Road::Missing what, const std::string& name,
                                    const std::string& section);
