/*
 * Escapes control characters in one left-to-right scan over bytes. Ordinary bytes are not copied
 * singly: the scan remembers where the pending run began and appends it whole when a control turns
 * up or the text ends. The string-returning forms all go through that scan, wide text after
 * conversion to the locale's bytes.
 */
#include "common_files/control_escape.h"

#include "common_files/conv.h"

namespace CommonFiles {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// The second byte of the UTF-8 form of a C1 character, after its lead C2.
bool IsC1Tail(unsigned char c) { return c >= 0x80 && c <= 0x9F; }

}  // namespace

void AppendControlEscape(std::uint32_t c, std::string& out) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  // Both hex digits are written even when the first is zero: 0x07 gives "\x07".
  out += c >= 0x80 ? "\\u00" : "\\x";
  out += kHex[(c >> 4) & 0xF];
  out += kHex[c & 0xF];
}

void AppendControlsEscaped(std::string_view text, std::string& out, bool keep_line_feeds) {
  std::size_t run = 0;  // start of the bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::uint32_t control;
    std::size_t length = 1;
    if ((c < 0x20 && !(c == '\n' && keep_line_feeds)) || c == 0x7F) {
      control = c;
    } else if (c == 0xC2 && i + 1 < text.size() &&
               IsC1Tail(static_cast<unsigned char>(text[i + 1]))) {
      // The tail byte already equals the code point: C2 9B decodes to (2 << 6) | 0x1B = 0x9B.
      control = static_cast<unsigned char>(text[i + 1]);
      length = 2;
    } else {
      continue;
    }
    out.append(text, run, i - run);
    AppendControlEscape(control, out);
    // The loop's ++i supplies the last step.
    i += length - 1;
    run = i + 1;
  }
  out.append(text, run, text.size() - run);
}

std::string ControlsEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendControlsEscaped(text, out);
  return out;
}

std::string ControlsEscapedButLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendControlsEscaped(text, out, true);
  return out;
}

std::string ControlsEscaped(std::wstring_view text) {
  std::string narrow;
  conv::WideToNarrow(false).Append(text, narrow);
  return ControlsEscaped(narrow);
}

}  // namespace CommonFiles
