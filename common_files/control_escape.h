// Text that came from outside (a scanned file's name, a threat's, a task's, a
// setting's value) written for a person: its control characters escaped, so
// that nothing stored can move a terminal's cursor, retitle its window, make
// it answer a query as if typed, or start a line of its own in a record that
// is read line by line.
//
// The control characters are C0 (U+0000 to U+001F), DEL (U+007F) and C1
// (U+0080 to U+009F; in narrow text their UTF-8 form, the bytes C2 80 to
// C2 9F). Each is written in the escapes of C:
//   line feed "\n", carriage return "\r", tab "\t";
//   the other C0 characters and DEL "\x" and two lower-case hex digits ("\x1b");
//   C1 "\u00" and two ("\u009b").
// Everything else stays as it is. Backslashes are not doubled here: where a
// format must tell an escape from the text (the quoted values of INI
// records), its writer escapes them itself.
//
// Byte formats that are read back (settings files, exported databases, the
// event storage) keep their bytes; these escapes are for what a person
// reads: text records, listings and messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace CommonFiles {

// Whether the character `c` (a code point) is a control character as above.
constexpr bool IsControlCharacter(std::uint32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Appends the escape of the control character `c` to `out`; `c` must be one.
void AppendControlEscape(std::uint32_t c, std::string& out);

// Appends the narrow text `text` to `out` with its control characters
// escaped (line feeds too unless `keep_line_feeds`); bytes that are not
// controls, valid multibyte text or not, are copied unchanged.
void AppendControlsEscaped(std::string_view text, std::string& out, bool keep_line_feeds = false);

// `text` with its control characters escaped.
std::string ControlsEscaped(std::string_view text);
// The same with its line feeds kept: a whole document shown on a terminal
// (a settings file's text), whose lines are its own.
std::string ControlsEscapedButLines(std::string_view text);
// The wide `text` in the locale's multibyte text ("?" for a character the
// locale cannot express, as CommonFiles::conv::ConvertWString writes it)
// with its control characters escaped.
std::string ControlsEscaped(std::wstring_view text);

}  // namespace CommonFiles
