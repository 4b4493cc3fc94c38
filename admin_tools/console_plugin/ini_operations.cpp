/*
 * Reads and edits INI text by setting name. Both entry points parse the whole stream first, then
 * resolve each ini_name to a list of entries, either the top-level ones or those of a section, and
 * look up the key there. Selecting skips what is missing with a warning, whereas setting creates
 * it and writes the document once all properties are in place.
 */
#include "admin_tools/console_plugin/ini_operations.h"

#include <algorithm>
#include <iostream>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "common_files/control_escape.h"

namespace ini = CommonFiles::IniParser;

// "A.B.Key" splits at position 3 into the key "Key" and the section "A.B", which is then stored as
// "A:B". For ".Key" the section is empty, which means a top-level entry.
void ini_name::init_name(const std::string& text) {
  const std::string::size_type split = text.find_last_of(".:");
  if (split == std::string::npos) {
    // Clears what an earlier call on the same object may have left.
    section_.clear();
    key_ = text;
    return;
  }
  key_ = text.substr(split + 1);
  section_ = text.substr(0, split);
  std::replace(section_.begin(), section_.end(), '.', ':');
}

std::string ini_name::str() const { return section_.empty() ? key_ : section_ + "." + key_; }

std::ostream& operator<<(std::ostream& out, const ini_name& name) { return out << name.str(); }

namespace {

ini::IniFileStructure Parse(std::istream& in) {
  ini::IniFileStructure document;
  if (!ini::parseIniFile(in, document))
    throw application_error("Couldn't parse the settings.", APP_ERROR_CONTEXT());
  return document;
}

}  // namespace

void select_ini_values(std::istream& in, const ini_names& names, str_pair_vec& result) {
  const ini::IniFileStructure document = Parse(in);
  for (const ini_name& name : names) {
    const std::vector<ini::Entry>* entries = &document.entries;
    if (!name.section().empty()) {
      const ini::Section* section = ini::ifindSection(document, name.section().c_str());
      if (!section) {
        std::cerr << boost::format("Warning: Couldn't find the following section: %1%.") %
                         CommonFiles::ControlsEscaped(name.section())
                  << std::endl;
        continue;
      }
      entries = &section->entries;
    }
    const ini::Entry* entry = ini::ifindEntry(*entries, name.key().c_str());
    if (!entry) {
      std::cerr << boost::format("Warning: couldn't find the following setting: %1%.") %
                       CommonFiles::ControlsEscaped(name.str())
                << std::endl;
      continue;
    }
    // The name is returned as it was asked for, not in the letter case of the document.
    result.emplace_back(name.str(), entry->value);
  }
}

std::size_t insert_ini_section(std::vector<ini::Section>& sections, const std::string& name) {
  // Compares with exact case, unlike ifindSection: for "a:New" beside an existing "A", a separate
  // "a" is made.
  const auto exact = [&](const std::string& wanted) {
    return std::find_if(sections.begin(), sections.end(),
                        [&](const ini::Section& s) { return s.name == wanted; });
  };
  const std::string::size_type colon = name.rfind(':');
  if (colon == std::string::npos) {
    const auto found = exact(name);
    if (found != sections.end()) return static_cast<std::size_t>(found - sections.begin());
    sections.push_back(ini::Section{name, {}});
    return sections.size() - 1;
  }
  // The parent is made before the full name is looked up, so even an existing section gains its
  // missing ancestors.
  const std::size_t parent = insert_ini_section(sections, name.substr(0, colon));
  const auto found = exact(name);
  if (found != sections.end()) return static_cast<std::size_t>(found - sections.begin());
  // The new section lands before its existing siblings: adding A:Y to A, A:X, B gives A, A:Y, A:X,
  // B.
  sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(parent) + 1,
                  ini::Section{name, {}});
  return parent + 1;
}

bool set_ini_values(std::istream& in, std::ostream& out, const ini_properties& properties) {
  ini::IniFileStructure document = Parse(in);
  bool applied = false;
  for (const ini_property& property : properties) {
    // Taken afresh for each property, since inserting a section can move the others and leave
    // older pointers dangling.
    std::vector<ini::Entry>* entries = &document.entries;
    const std::string& section = property.name().section();
    if (!section.empty()) {
      ini::Section* found = ini::ifindSection(document, section.c_str());
      entries = found ? &found->entries
                      : &document.sections[insert_ini_section(document.sections, section)].entries;
    }
    const std::string& key = property.name().key();
    // The look-up returns a const pointer to the first match, so its offset is used to write
    // through the vector.
    const ini::Entry* entry = ini::ifindEntry(*entries, key.c_str());
    if (entry)
      (*entries)[static_cast<std::size_t>(entry - entries->data())].value = property.value();
    else
      entries->push_back(ini::Entry{key, property.value()});
    applied = true;
  }
  if (applied) ini::dumpIniStructure(out, document);
  return applied;
}
