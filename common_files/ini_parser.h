// The plain INI reader of the configuration files (the application information
// file, the supervisor's configuration) and of the settings files that the
// control tool edits value by value. It is not the INI container's dialect.
//
// The text is bytes (no character-set conversion), read line by line:
//   comment  blanks, then "#", ";" or "//", then the rest of the line
//   empty    blanks, then a line end
//   section  blanks "[" blanks name blanks "]" blanks, then an optional line
//            end: an entry or a comment may follow on the same line
//   entry    blanks key blanks "=" value
// Blanks are spaces and tabs; a line end is CR, LF or CR LF. A key runs to the
// next "=" and a section name to the next "]", across line ends; a "[" with no
// "]" anywhere after it opens no section and starts a key. A value runs
// to the line end; a backslash followed only by blanks and a line end goes on
// with the next line, whose leading blanks are dropped (nothing is inserted
// between the pieces); before the last line end of the text it is value text.
// Trailing white space of names and values is dropped; a name needs one
// character that is not white space.
// Comments are whole lines only; "#" or ";" inside a value are value text.
// Nothing is unescaped, case-folded, merged or de-duplicated.
#pragma once

#include <iosfwd>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace CommonFiles {
namespace IniParser {

// One line that gives a value to a name.
struct Entry {
  std::string name;
  std::string value;
};

// One section header and the entries after it, in file order.
struct Section {
  std::string name;
  std::vector<Entry> entries;
};

// A parsed file: the sections in file order, and the entries that stand before
// the first section header.
struct IniFileStructure {
  std::vector<Section> sections;
  std::vector<Entry> entries;
};

namespace detail {

// Removes the trailing characters that the global locale classifies as space.
void trimRight(std::string& text);

// The grammar over [first, last); see parseIniFileContent.
bool parseText(const char* first, const char* last, IniFileStructure& target);

}  // namespace detail

// The parse state the grammar's actions fill. Refers to `target`, which must
// outlive it. The actions take the matched characters as [first, last).
template <typename IteratorT>
class ParseContext {
 public:
  explicit ParseContext(IniFileStructure& target) : target_(target) {}

  // Appends a section named by the characters (trailing white space removed);
  // later entries go to it.
  void addSection(IteratorT first, IteratorT last) {
    Section section;
    section.name.assign(first, last);
    detail::trimRight(section.name);
    target_.sections.push_back(std::move(section));
  }

  // Appends an entry with that name (trailing white space removed) and an empty
  // value to the current entry list.
  void addEntryKey(IteratorT first, IteratorT last) {
    Entry entry;
    entry.name.assign(first, last);
    detail::trimRight(entry.name);
    selectEntries().push_back(std::move(entry));
  }

  // Appends the characters to the value of the last entry of the current list.
  // Throws std::logic_error when that list is empty: the grammar always adds a
  // key before its value.
  void appendEntryValue(IteratorT first, IteratorT last) {
    std::vector<Entry>& entries = selectEntries();
    if (entries.empty()) {
      throw std::logic_error(std::string(__PRETTY_FUNCTION__) + " no key for value");
    }
    entries.back().value.append(first, last);
  }

  // Removes trailing white space from the value of the last entry of the
  // current list; nothing when the list is empty.
  void completeEntryValue(IteratorT, IteratorT) {
    std::vector<Entry>& entries = selectEntries();
    if (!entries.empty()) {
      detail::trimRight(entries.back().value);
    }
  }

  // The entries of the last section, or the leading entries while there is no
  // section yet.
  std::vector<Entry>& selectEntries() {
    return target_.sections.empty() ? target_.entries : target_.sections.back().entries;
  }

 private:
  IniFileStructure& target_;
};

// Parses the characters [first, last) and appends what it recognises to
// `target` (entries before the first header of the text go to the last section
// already in `target`, if any). True only when the whole text was consumed;
// on false `target` keeps what was appended before the failing line. Works
// with any input iterator over char; other than contiguous ones are copied
// into one string first.
template <typename IteratorT>
bool parseIniFileContent(IteratorT first, IteratorT last, IniFileStructure& target) {
  if constexpr (std::contiguous_iterator<IteratorT> &&
                std::is_same_v<std::iter_value_t<IteratorT>, char>) {
    const char* begin = std::to_address(first);
    return detail::parseText(begin, begin + (last - first), target);
  } else {
    const std::string text(first, last);
    return detail::parseText(text.data(), text.data() + text.size(), target);
  }
}

// Clears the stream's skipws flag (it stays cleared), reads every character up
// to the end of the stream and parses them as parseIniFileContent does. A read
// error ends reading: what was read is still parsed into `target`, but the
// result is false, as it is for a stream that had already failed.
bool parseIniFile(std::istream& in, IniFileStructure& target);

// Parses the file at `path`. Throws std::runtime_error "Couldn't open INI-file:
// <path>" when it cannot be opened (a directory cannot).
bool parseIniFile(const std::string& path, IniFileStructure& target);

// Writes name "=" value and a line feed, then flushes. Nothing is quoted or
// escaped, so a name holding "=" or a value holding a line end does not read
// back the same, nor a value ending in a backslash unless its line is the last.
void dumpIniEntry(std::ostream& out, const Entry& entry);
void dumpIniSectionEntries(std::ostream& out, const std::vector<Entry>& entries);
// "[" name "]", a line feed and a flush, then the entries.
void dumpIniSection(std::ostream& out, const Section& section);
// The leading entries, then every section; no blank lines, no comments.
void dumpIniStructure(std::ostream& out, const IniFileStructure& ini);

// Look-ups compare whole names without regard to case under the global locale
// and return the first match in file order, or null when there is none (also
// for a null name or a null section). They never throw.
Section* ifindSection(IniFileStructure& ini, const char* name);
const Section* ifindSection(const IniFileStructure& ini, const char* name);
const Entry* ifindEntry(const std::vector<Entry>& entries, const char* name);
const Entry* ifindEntry(const Section* section, const char* name);

}  // namespace IniParser
}  // namespace CommonFiles
