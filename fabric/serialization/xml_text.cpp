#include "fabric/serialization/xml_text.h"

#include <algorithm>
#include <charconv>

#include "fabric/serialization/format.h"
#include "fabric/text/base64.h"
#include "fabric/text/string_conv.h"

namespace fabric::Serialization::ExpatXml::text_form {

using Consts = XmlTextConsts;

namespace {

// The length of the well-formed UTF-8 sequence that starts a multi-byte
// character at text[i], with its code point in `code`; 0 when the bytes there
// are not one (shortest form only, no surrogates, at most U+10FFFF).
std::size_t DecodeUtf8(const std::string& text, std::size_t i, std::uint32_t& code) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  return length;
}

}  // namespace

// Escapes the three markup characters. The bytes are taken as UTF-8, the
// encoding a reader assumes for a document without declaration: a byte that
// starts no well-formed sequence, and a character XML does not allow, becomes
// the replacement, so that the document always parses.
void WriteText(const std::string& text, std::string& out) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == Consts::Lt)
        out += Consts::LtEnt;
      else if (c == Consts::Gt)
        out += Consts::GtEnt;
      else if (c == Consts::Amp)
        out += Consts::AmpEnt;
      else if (c == Consts::Cr)
        out += Consts::CrRef;  // a reader turns a raw one into a line feed
      else
        out += IsXmlChar(c) ? static_cast<char>(c) : Consts::Replacement;
      ++i;
      continue;
    }
    std::uint32_t code = 0;
    const std::size_t length = DecodeUtf8(text, i, code);
    if (length == 0) {
      out += Consts::Replacement;
      ++i;
    } else {
      if (IsXmlChar(code))
        out.append(text, i, length);
      else
        out += Consts::Replacement;
      i += length;
    }
  }
}

// ---- Text forms of the values --------------------------------------------------

namespace {

template <class T>
std::string IntegerText(const T& value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string ToText(const short& value) { return IntegerText(value); }
std::string ToText(const unsigned short& value) { return IntegerText(value); }
std::string ToText(const int& value) { return IntegerText(value); }
std::string ToText(const unsigned int& value) { return IntegerText(value); }
std::string ToText(const long long& value) { return IntegerText(value); }
std::string ToText(const unsigned long long& value) { return IntegerText(value); }
std::string ToText(const char& value) { return std::string(1, value); }
std::string ToText(const unsigned char& value) { return std::string(1, static_cast<char>(value)); }
std::string ToText(const bool& value) { return value ? Consts::Yes : Consts::No; }
std::string ToText(const std::string& value) { return std::string(value.c_str()); }
std::string ToText(const std::wstring& value) {
  // Up to the first NUL, as the conversion would; what no document may hold,
  // and what is no character at all, never reaches the locale's converter.
  std::wstring text(value.c_str());
  for (wchar_t& c : text)
    if (!IsXmlChar(static_cast<std::uint32_t>(c))) c = static_cast<wchar_t>(Consts::Replacement);
  return text::string_conv<char>(text);
}
std::string ToText(const std::vector<unsigned char>& value) {
  std::string text;
  text::EncodeBase64(value, text);
  return text;
}
std::string ToText(const version_t& value) {
  return ToText(value.first) + "." + ToText(value.second);
}

std::string NodeName(const Tag& tag) { return text::string_conv<char>(tag.Name()); }

// ---- The indented layout -------------------------------------------------------

namespace {
// Indentation stops growing here (libxml2's own limit, which the layout follows).
constexpr unsigned kMaxIndent = 60;
constexpr char kBlanks[kMaxIndent + 1] =
    "                                                            ";
}  // namespace

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

void WriteIndent(unsigned level, std::string& out) {
  out.append(kBlanks, std::min(2 * level, kMaxIndent));
}

void WriteLeafLine(const std::string& name, const std::string& text, unsigned level,
                   std::string& out) {
  WriteIndent(level, out);
  out += '<';
  out += name;
  if (IsBlank(text)) {
    out += "/>\n";
    return;
  }
  out += '>';
  WriteText(text, out);
  out += "</";
  out += name;
  out += ">\n";
}

}  // namespace fabric::Serialization::ExpatXml::text_form
