// Single settings values by name. A settings structure is reached through its
// INI text: the names are "section.key" ("A.B.Key" or "A:B:Key" for a
// structure inside a structure, "Key" for a top-level field), looked up in the
// text without regard to letter case. Only the first of a repeated key or a
// repeated section can be reached.
#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "common_files/ini_parser.h"

// A settings name: the section part ("A:B", empty for the entries before the
// first section) and the key part.
class ini_name {
 public:
  ini_name() = default;
  // Splits at the last '.' or ':'; the section part keeps ':' for every
  // separator. A text without either is the key alone.
  explicit ini_name(const std::string& text) { init_name(text); }

  void init_name(const std::string& text);

  const std::string& section() const { return section_; }
  const std::string& key() const { return key_; }
  // "key", or "section.key" (the section with its ':' separators).
  std::string str() const;
  operator std::string() const { return str(); }

 private:
  std::string section_;
  std::string key_;
};

std::ostream& operator<<(std::ostream& out, const ini_name& name);

// A name with the value text to give it, put into the INI text unchanged.
class ini_property {
 public:
  ini_property() = default;
  explicit ini_property(const std::pair<std::string, std::string>& item)
      : name_(item.first), value_(item.second) {}

  const ini_name& name() const { return name_; }
  const std::string& value() const { return value_; }

 private:
  ini_name name_;
  std::string value_;
};

using ini_names = std::vector<ini_name>;
using ini_properties = std::vector<ini_property>;
using str_pair_vec = std::vector<std::pair<std::string, std::string>>;

// Parses the INI text of `in` and appends (name's text form, value text) for
// every name found, in the order given. A missing section or key prints
// "Warning: Couldn't find the following section: <section>." or "Warning:
// couldn't find the following setting: <name>." on standard error and is
// skipped. Throws application_error "Couldn't parse the settings.".
void select_ini_values(std::istream& in, const ini_names& names, str_pair_vec& result);

// Parses the INI text of `in`, gives every property its value (a later one on
// the same key wins; an existing key keeps its letter case; a missing key is
// appended to its section, a missing section is made right after its parent)
// and writes the whole document to `out`. False, and nothing written, when
// `properties` is empty. Throws application_error "Couldn't parse the
// settings.".
bool set_ini_values(std::istream& in, std::ostream& out, const ini_properties& properties);

// The index of the section called exactly `name` in `sections`; a missing one
// is made, with its missing ancestors ("A" of "A:B"), right after its parent,
// or at the end for a top-level one.
std::size_t insert_ini_section(std::vector<CommonFiles::IniParser::Section>& sections,
                               const std::string& name);
