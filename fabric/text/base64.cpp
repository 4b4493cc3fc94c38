#include "fabric/text/base64.h"

#include <cstddef>
#include <utility>

#include "fabric/text/string_conv.h"

namespace fabric {
namespace text {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
// At most this many "=" end a text.
constexpr int kMaxPadding = 2;

// The value of an alphabet character; false for any other ("=" included).
bool DecodeChar(char c, unsigned char& value) {
  if (c >= 'A' && c <= 'Z') {
    value = static_cast<unsigned char>(c - 'A');
  } else if (c >= 'a' && c <= 'z') {
    value = static_cast<unsigned char>(c - 'a' + 26);
  } else if (c >= '0' && c <= '9') {
    value = static_cast<unsigned char>(c - '0' + 52);
  } else if (c == '+') {
    value = 62;
  } else if (c == '/') {
    value = 63;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void EncodeBase64(const std::vector<unsigned char>& bytes, std::string& out) {
  out.clear();
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned int b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out += kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    out += kAlphabet[b2 & 63];
  }
  if (bytes.size() - i == 1) {
    const unsigned int b0 = bytes[i];
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[(b0 & 3) << 4];
    out += kPad;
    out += kPad;
  } else if (bytes.size() - i == 2) {
    const unsigned int b0 = bytes[i], b1 = bytes[i + 1];
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out += kAlphabet[(b1 & 15) << 2];
    out += kPad;
  }
}

void EncodeBase64(const std::vector<unsigned char>& bytes, std::wstring& out) {
  std::string narrow;
  EncodeBase64(bytes, narrow);
  out = string_conv<wchar_t, char>(narrow);
}

bool DecodeBase64(const std::string& text, std::vector<unsigned char>& out) {
  std::vector<unsigned char> bytes;
  bytes.reserve(text.size() / 4 * 3);
  unsigned char pending[3] = {0, 0, 0};
  int pending_count = 0;
  int padding_count = 0;
  for (char c : text) {
    if (c == kPad) {
      if (padding_count == kMaxPadding) return false;
      ++padding_count;
      continue;
    }
    unsigned char value;
    if (!DecodeChar(c, value)) return false;
    if (padding_count != 0) return false;  // data after padding
    if (pending_count < 3) {
      pending[pending_count++] = value;
      continue;
    }
    const unsigned int c1 = pending[0], c2 = pending[1], c3 = pending[2], c4 = value;
    bytes.push_back(static_cast<unsigned char>((c1 << 2) | (c2 >> 4)));
    bytes.push_back(static_cast<unsigned char>((c2 << 4) | (c3 >> 2)));
    bytes.push_back(static_cast<unsigned char>((c3 << 6) | c4));
    pending_count = 0;
  }

  // The padding must match what the last group lacks; after a complete group
  // it is ignored.
  const unsigned int c1 = pending[0], c2 = pending[1], c3 = pending[2];
  switch (pending_count) {
    case 0:
      break;
    case 2:
      if (padding_count != 2) return false;
      bytes.push_back(static_cast<unsigned char>((c1 << 2) | (c2 >> 4)));
      break;
    case 3:
      if (padding_count != 1) return false;
      bytes.push_back(static_cast<unsigned char>((c1 << 2) | (c2 >> 4)));
      bytes.push_back(static_cast<unsigned char>((c2 << 4) | (c3 >> 2)));
      break;
    default:
      return false;
  }
  out = std::move(bytes);
  return true;
}

}  // namespace text
}  // namespace fabric
