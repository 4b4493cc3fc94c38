// Reads INI text into the INI container's tree (ini_container.h): what its
// writer produces, and hand-edited files.
//
// The text, line by line (a line ends at a line feed; a carriage return
// before it stays part of the line):
//   - blank lines are skipped; a line whose first non-blank character is '#'
//     or ';' is a comment (comments exist only as whole lines);
//   - "[name]" opens a section; text after the ']' is ignored. "[a:b]" opens
//     section b inside a, and is accepted only while a is the current section
//     or one of its ancestors: every level needs a header of its own;
//   - anything else is "name=value". A name starts with an ASCII letter or
//     '_' and goes on with letters, digits and '_' (other characters are
//     dropped from it); blanks may stand around '='. An unquoted value runs
//     to the end of the line without its trailing blanks; a value in double
//     quotes with nothing else around it loses the quotes, and one that
//     begins or ends with a quote otherwise is malformed.
//   - In the multi-line mode a value that opens with '"' is a quoted text:
//     "\"" gives a quote, "\\" a backslash, a backslash before any other
//     character is dropped, it may run over several lines (each line break
//     is kept), and only blanks may follow its closing quote.
// Repeated names under one parent, keys and sections alike, become one array
// in the order of the text, at the place of the first occurrence. Sections
// nest at most kMaxNestingDepth deep.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "fabric/serialization/container.h"
#include "fabric/serialization/errors.h"

namespace fabric::Serialization::IniFile {

namespace detail {

class ContainerValue;
class Value;

// A section header that was read: its whole bracketed name and its node.
template <class C>
struct ParseContainerInfo {
  std::basic_string<C> name;
  std::shared_ptr<ContainerValue> container;
};

// Scans one key line of the plain mode. Replaces `name` and `value`; false
// when the line is malformed. `is_string` is never set in this mode.
template <class C>
bool ParseNameValuePair(const std::basic_string<C>& line, std::basic_string<C>& name,
                        std::basic_string<C>& value, bool& is_string);

// Scans one key line of the multi-line mode. A quoted value still open at the
// end of the line continues on the lines read from `in`, one added to
// `line_counter` for each. `is_string` tells a quoted value.
template <class C>
bool ParseNameValuePair(const std::basic_string<C>& line, std::basic_istream<C>& in,
                        std::basic_string<C>& name, std::basic_string<C>& value,
                        bool& is_string, unsigned long& line_counter);

// Adds `node` under `name`: a new entry, or one more element of the array
// already there, or, for any other node there, an array of the old node and
// the new one in the old node's place. Nothing is overwritten.
template <class C>
void InsertValueIntoContainerValue(ContainerValue& container, const std::basic_string<C>& name,
                                   std::shared_ptr<Value> node);

}  // namespace detail

// A nested section header whose parent is neither the current section nor one
// of its ancestors.
class IniSectionMissing : public ParseError {
 public:
  IniSectionMissing(unsigned long parse_line, std::string section, std::string parent_section,
                    const char* file, unsigned line, const Error* inner = nullptr);

  // The header's whole name, and the part of it before its last ':'.
  const std::string& Section() const { return section_; }
  const std::string& ParentSection() const { return parent_section_; }

 private:
  std::string section_;
  std::string parent_section_;
};

// Reads `in` from its position to its end into a new tree. Throws ParseError
// with the line of a malformed line (or of the last line read when the input
// ends inside a quoted value, or cannot be read any further), and
// IniSectionMissing. The narrow reader converts names and values through the
// locale, NUL characters included, and lets its fabric::Error through.
template <class C>
ConstContainerPtr CreateContainerImpl(std::basic_istream<C>& in, bool multiline);

// Plain mode: every value is unquoted text of one line.
ConstContainerPtr CreateContainer(std::istream& in);
ConstContainerPtr CreateContainer(std::wistream& in);
ConstContainerPtr CreateContainer(const std::string& text);
ConstContainerPtr CreateContainer(const std::wstring& text);

// Multi-line mode: quoted values are texts with escapes over any number of
// lines. Settings files are read this way.
ConstContainerPtr CreateContainerWithMultilineSupport(std::istream& in);
ConstContainerPtr CreateContainerWithMultilineSupport(std::wistream& in);
ConstContainerPtr CreateContainerWithMultilineSupport(const std::string& text);
ConstContainerPtr CreateContainerWithMultilineSupport(const std::wstring& text);

}  // namespace fabric::Serialization::IniFile
