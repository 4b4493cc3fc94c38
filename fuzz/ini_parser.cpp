// The plain INI parser. A text it reads whole is dumped and parsed again:
// the same sections and entries. The dump escapes nothing, so a value that
// ends in a backslash reads back only on the last line of the text; such
// structures are left out of the comparison.
#include <sstream>
#include <string>

#include "common_files/ini_parser.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::ini_parser {

using namespace CommonFiles::IniParser;

namespace {

bool Same(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].value != b[i].value) return false;
  return true;
}

bool Same(const IniFileStructure& a, const IniFileStructure& b) {
  if (!Same(a.entries, b.entries) || a.sections.size() != b.sections.size()) return false;
  for (std::size_t i = 0; i < a.sections.size(); ++i)
    if (a.sections[i].name != b.sections[i].name ||
        !Same(a.sections[i].entries, b.sections[i].entries))
      return false;
  return true;
}

// True when some value ending in a backslash is not on the dump's last line.
bool HasInnerTrailingBackslash(const IniFileStructure& ini) {
  std::vector<const Entry*> order;
  for (const Entry& e : ini.entries) order.push_back(&e);
  for (const Section& s : ini.sections)
    for (const Entry& e : s.entries) order.push_back(&e);
  const bool last_line_is_entry =
      ini.sections.empty() ? !ini.entries.empty() : !ini.sections.back().entries.empty();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string& v = order[i]->value;
    const bool on_last_line = last_line_is_entry && i + 1 == order.size();
    if (!v.empty() && v.back() == '\\' && !on_last_line) return true;
  }
  return false;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  IniFileStructure first;
  if (!parseIniFileContent(text.begin(), text.end(), first)) return 0;
  if (HasInnerTrailingBackslash(first)) return 0;

  std::ostringstream out;
  dumpIniStructure(out, first);
  const std::string written = out.str();
  IniFileStructure second;
  Check(parseIniFileContent(written.begin(), written.end(), second), "the dump parses");
  Check(Same(first, second), "parse, dump, parse gives the same structure");
  return 0;
}

}  // namespace fuzz::ini_parser
