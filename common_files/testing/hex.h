// Tests only: bytes written as hex text and read back from it, so that a test
// states a wire or file form byte for byte next to the rule it checks.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace CommonFiles {
namespace testing {

// The bytes of hex text, two digits a byte, in either case. Blanks, tabs,
// line breaks and '|' may stand anywhere to group the fields; they are
// skipped. Any other character, or a digit left without its pair, is a
// mistake in the test and throws std::invalid_argument. `Bytes` is
// std::vector<unsigned char> or std::string.
template <class Bytes = std::vector<unsigned char>>
Bytes FromHex(std::string_view hex) {
  Bytes out;
  unsigned high = 0;
  bool half = false;  // the high digit of a byte is read, its low one not yet
  for (char c : hex) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '|') continue;
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = static_cast<unsigned>((c | 0x20) - 'a' + 10);
    } else {
      throw std::invalid_argument("FromHex: not a hex digit: '" + std::string(1, c) + "'");
    }
    if (!half) {
      high = digit;
    } else {
      out.push_back(static_cast<typename Bytes::value_type>(high * 16 + digit));
    }
    half = !half;
  }
  if (half) {
    throw std::invalid_argument("FromHex: odd number of digits in \"" + std::string(hex) + "\"");
  }
  return out;
}

enum class HexCase { kLower, kUpper };

// Two hex digits for each byte of [first, last), `separator` between two
// bytes and none at the ends.
inline std::string ToHex(const unsigned char* first, const unsigned char* last,
                         std::string_view separator = {}, HexCase letters = HexCase::kLower) {
  const char* digits = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (const unsigned char* p = first; p != last; ++p) {
    if (p != first) out += separator;
    out += digits[*p >> 4];
    out += digits[*p & 0xF];
  }
  return out;
}

inline std::string ToHex(const std::vector<unsigned char>& bytes, std::string_view separator = {},
                         HexCase letters = HexCase::kLower) {
  return ToHex(bytes.data(), bytes.data() + bytes.size(), separator, letters);
}

// The chars of `bytes` taken as unsigned bytes.
inline std::string ToHex(std::string_view bytes, std::string_view separator = {},
                         HexCase letters = HexCase::kLower) {
  const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
  return ToHex(first, first + bytes.size(), separator, letters);
}

}  // namespace testing
}  // namespace CommonFiles
