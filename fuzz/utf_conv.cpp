// The UTF converters SQLite's text goes through. Input bytes taken as UTF-8
// either convert whole into scalar values that encode back into the same
// bytes, or stop with the documented result at a sequence that neither
// converts alone; taken as UTF-16 and UTF-32 units, the whole-string
// conversions keep one character per unit or pair, replacing only what the
// other form cannot hold.
#include <cstring>
#include <string>
#include <vector>

#include "fabric/text/utf_conv.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::utf_conv {

using namespace fabric::text;
using U16String = std::basic_string<unsigned short>;

namespace {

bool IsScalar(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The shortest UTF-8 form of a scalar value, written out independently of
// the converter so that an overlong or otherwise wrong decoding shows.
std::string EncodeUtf8(std::uint32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Converts `bytes` with room for one unit a byte; `consumed` gets the bytes
// before the source cursor.
ConversionResult Convert(const std::string& bytes, std::wstring& out, std::size_t& consumed) {
  const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* s = src;
  std::vector<wchar_t> buffer(bytes.size());
  wchar_t* d = buffer.data();
  const ConversionResult result = ConvertUTF8toUTF32(&s, src + bytes.size(), &d,
                                                     buffer.data() + buffer.size(),
                                                     lenientConversion);
  Check(s >= src && s <= src + bytes.size(), "the source cursor stays inside");
  Check(d >= buffer.data() && d <= buffer.data() + buffer.size(),
        "the target cursor stays inside");
  consumed = static_cast<std::size_t>(s - src);
  out.assign(buffer.data(), d);
  return result;
}

void FromUtf8(const std::string& bytes) {
  std::wstring text;
  std::size_t consumed = 0;
  const ConversionResult result = Convert(bytes, text, consumed);
  Check(result != targetExhausted, "one unit a byte is room enough");
  Check((result == conversionOK) == (consumed == bytes.size()),
        "only a whole conversion consumes every byte");

  std::string encoded;
  for (wchar_t c : text) {
    Check(IsScalar(static_cast<std::uint32_t>(c)), "UTF-8 decodes into scalar values");
    encoded += EncodeUtf8(static_cast<std::uint32_t>(c));
  }
  Check(encoded == bytes.substr(0, consumed), "what converted is the shortest form of its values");
  if (result == conversionOK) return;

  // The stop is at the faulty sequence itself: from there nothing converts.
  std::wstring rest;
  std::size_t rest_consumed = 0;
  Check(Convert(bytes.substr(consumed), rest, rest_consumed) == result && rest_consumed == 0,
        "the converter stops on the faulty sequence");
}

void FromUtf16(U16String units) {
  units = units.substr(0, units.find(static_cast<unsigned short>(0)));
  const std::wstring text = utf16to32(units.c_str());
  // Every unit is a character of its own but for a pair.
  const U16String back = utf32to16(text.c_str());
  Check(back.size() == units.size(), "UTF-16 to UTF-32 and back keeps one unit per unit");
  for (std::size_t i = 0; i < units.size(); ++i)
    Check(back[i] == units[i] || back[i] == 0xFFFD, "only unpaired surrogates are replaced");
  Check(utf32to16(utf16to32(back.c_str()).c_str()) == back, "well-formed UTF-16 round trips");
}

void FromUtf32(std::wstring text) {
  text = text.substr(0, text.find(L'\0'));
  const std::wstring back = utf16to32(utf32to16(text.c_str()).c_str());
  Check(back.size() == text.size(), "UTF-32 to UTF-16 and back keeps one character per unit");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool scalar = IsScalar(static_cast<std::uint32_t>(text[i]));
    Check(back[i] == (scalar ? text[i] : L'\xFFFD'),
          "scalar values round trip, anything else becomes U+FFFD");
  }
}

template <class String>
String Units(const std::uint8_t* data, std::size_t size) {
  String units(size / sizeof(typename String::value_type), 0);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(units[0]));
  return units;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  FromUtf16(Units<U16String>(data, size));
  FromUtf32(Units<std::wstring>(data, size));
  return 0;
}

}  // namespace fuzz::utf_conv
