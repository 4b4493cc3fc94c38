// Plain INI text (format in ini_parser.h) read with a spirit classic grammar:
// recursive descent, first matching alternative wins, no skipper. Actions fill
// the structure as their rules match and are not undone when an enclosing rule
// fails later, so a failed parse leaves in the target whatever was matched up
// to the failing line (a key without "=" or whose value fails included).
#include "common_files/ini_parser.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <locale>
#include <ostream>
#include <string_view>
#include <system_error>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/spirit/include/classic_core.hpp>
#include <boost/spirit/include/classic_functor_parser.hpp>

namespace CommonFiles {
namespace IniParser {

namespace sp = boost::spirit::classic;

namespace {

using Iterator = const char*;
using Context = ParseContext<Iterator>;
using Rule = sp::rule<sp::scanner<Iterator>>;

// Binds one ParseContext operation as a semantic action.
template <void (Context::*Operation)(Iterator, Iterator)>
struct Act {
  Context* context;
  void operator()(Iterator first, Iterator last) const { (context->*Operation)(first, last); }
};

// Matches nothing, and only where a "]" is still ahead in the text. A section
// name runs to the next "]" across lines, so without one the name would take
// the rest of the text, fail at the end, and be tried again from every later
// "[": quadratic time on a malformed file, and a section named by all the rest
// of the file appended each time. Checked first, such a line is no header at
// all and is read as the start of a key, as "[]" is.
struct CloseBracketAhead {
  using result_t = sp::nil_t;
  Iterator last_close;  // the last "]" of the text, or null

  template <typename ScannerT>
  std::ptrdiff_t operator()(const ScannerT& scan, result_t&) const {
    return last_close != nullptr && scan.first <= last_close ? 0 : -1;
  }
};

// One character that trimRight would drop from the end of a name.
struct TrimmedChar {
  using result_t = sp::nil_t;

  template <typename ScannerT>
  std::ptrdiff_t operator()(const ScannerT& scan, result_t&) const {
    if (scan.at_end() || !std::isspace(*scan.first, std::locale())) return -1;
    ++scan.first;
    return 1;
  }
};

}  // namespace

namespace detail {

void trimRight(std::string& text) { boost::algorithm::trim_right(text); }

bool parseText(const char* first, const char* last, IniFileStructure& target) {
  Context context(target);
  const Act<&Context::addSection> add_section{&context};
  const Act<&Context::addEntryKey> add_entry_key{&context};
  const Act<&Context::appendEntryValue> append_entry_value{&context};
  const Act<&Context::completeEntryValue> complete_entry_value{&context};

  const std::size_t close = std::string_view(first, last - first).rfind(']');
  const sp::functor_parser<CloseBracketAhead> close_bracket_ahead(
      CloseBracketAhead{close == std::string_view::npos ? nullptr : first + close});

  Rule blanks = *(sp::ch_p(' ') | sp::ch_p('\t'));
  const sp::functor_parser<TrimmedChar> trimmed_char;
  // eol_p: CR, LF, or CR LF as one line end.
  Rule comment_line = blanks >> (sp::ch_p('#') | sp::ch_p(';') | sp::str_p("//")) >>
                      *(sp::anychar_p - sp::eol_p) >> !sp::eol_p;
  Rule empty_line = blanks >> sp::eol_p;
  // A name is trimmed of its trailing white space (vertical tab, form feed and
  // carriage return too): one made only of such characters would be empty,
  // and an empty name is no name. It needs one character that stays.
  Rule section_name =
      (*trimmed_char >> (sp::anychar_p - sp::ch_p(']') - trimmed_char) >>
       *(sp::anychar_p - sp::ch_p(']')))[add_section];
  Rule section_line = blanks >> sp::ch_p('[') >> blanks >> close_bracket_ahead >> section_name >>
                      blanks >> sp::ch_p(']') >> blanks >> !sp::eol_p;
  Rule key = (*trimmed_char >> (sp::anychar_p - sp::ch_p('=') - trimmed_char) >>
              *(sp::anychar_p - sp::ch_p('=')))[add_entry_key];
  // Only where a next line follows: a backslash before the last line end of
  // the text is value text, as the writer wrote it.
  Rule continuation = sp::ch_p('\\') >> blanks >> sp::eol_p >> sp::eps_p(sp::anychar_p);
  Rule piece =
      blanks >>
      (*(sp::anychar_p - sp::ch_p('\r') - sp::ch_p('\n') - continuation))[append_entry_value];
  // A piece may not start right at a continuation: "key=\" + line end is no
  // value. The piece's action has then appended nothing, so nothing to undo.
  Rule value =
      ((piece - continuation) >> *(continuation >> (piece - continuation)))[complete_entry_value] >>
      !sp::eol_p;
  Rule entry_line = blanks >> key >> blanks >> sp::ch_p('=') >> value;
  Rule line = comment_line | empty_line | section_line | entry_line;
  Rule file = *line;

  return sp::parse(first, last, file).full;
}

}  // namespace detail

bool parseIniFile(std::istream& in, IniFileStructure& target) {
  const bool failed_before = in.fail();
  in.unsetf(std::ios_base::skipws);
  const std::string text{std::istream_iterator<char>(in), std::istream_iterator<char>()};
  const bool parsed = parseIniFileContent(text.begin(), text.end(), target);
  return parsed && !failed_before && !in.bad();
}

bool parseIniFile(const std::string& path, IniFileStructure& target) {
  std::ifstream in;
  std::error_code ignored;
  // A directory opens like a file here and only fails on reading.
  if (!std::filesystem::is_directory(path, ignored)) {
    in.open(path);
  }
  if (!in.is_open()) {
    throw std::runtime_error("Couldn't open INI-file: " + path);
  }
  return parseIniFile(in, target);
}

void dumpIniEntry(std::ostream& out, const Entry& entry) {
  out << entry.name << '=' << entry.value << std::endl;
}

void dumpIniSectionEntries(std::ostream& out, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    dumpIniEntry(out, entry);
  }
}

void dumpIniSection(std::ostream& out, const Section& section) {
  out << '[' << section.name << ']' << std::endl;
  dumpIniSectionEntries(out, section.entries);
}

void dumpIniStructure(std::ostream& out, const IniFileStructure& ini) {
  dumpIniSectionEntries(out, ini.entries);
  for (const Section& section : ini.sections) {
    dumpIniSection(out, section);
  }
}

namespace {

// Items is a vector of Section or Entry, constant or not.
template <typename Items>
auto findFirst(Items& items, const char* name) -> decltype(items.data()) {
  if (name == nullptr) {
    return nullptr;
  }
  const std::locale locale;
  for (auto& item : items) {
    if (boost::algorithm::iequals(item.name, name, locale)) {
      return &item;
    }
  }
  return nullptr;
}

}  // namespace

Section* ifindSection(IniFileStructure& ini, const char* name) {
  return findFirst(ini.sections, name);
}

const Section* ifindSection(const IniFileStructure& ini, const char* name) {
  return findFirst(ini.sections, name);
}

const Entry* ifindEntry(const std::vector<Entry>& entries, const char* name) {
  return findFirst(entries, name);
}

const Entry* ifindEntry(const Section* section, const char* name) {
  return section == nullptr ? nullptr : ifindEntry(section->entries, name);
}

}  // namespace IniParser
}  // namespace CommonFiles
