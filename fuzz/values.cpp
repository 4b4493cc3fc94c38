/*
 * Builds one Values by drawing its fields from the input in a fixed order, so moving a draw
 * changes which bytes every later field gets. Characters the back end refuses become 'x' instead
 * of being dropped, which keeps text lengths the same whatever `can` allows. That 'x' is not
 * itself checked, so `can` has to accept it.
 */
#include "fuzz/values.h"

namespace fuzz {
namespace {

// A lead byte from 0x80 up gives its low seven bits and takes two more bytes: 0x81 0xF6 0x00 makes
// 0x1F600. Results reach 0x7FFFFF, so callers must filter surrogates and values beyond U+10FFFF.
std::uint32_t CodePoint(Input& in) {
  const std::uint8_t lead = in.Byte();
  if (lead < 0x80) return lead;
  std::uint32_t code = lead & 0x7F;
  code = (code << 8) | in.Byte();
  code = (code << 8) | in.Byte();
  return code;
}

std::wstring Text(Input& in, const Representable& can) {
  std::wstring text;
  for (unsigned n = in.Byte() % 24; n > 0; --n) {
    const std::uint32_t c = CodePoint(in);
    text.push_back(static_cast<wchar_t>(can.Text(c) ? c : 'x'));
  }
  return text;
}

void AppendUtf8(std::uint32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsScalar(std::uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

char MakeChar(Input& in, const Representable& can) {
  const std::uint8_t c = in.Byte();
  return static_cast<char>(can.Char(c) ? c : 'x');
}

}  // namespace

Values MakeValues(Input& in, const Representable& can) {
  Values v;
  v.c = MakeChar(in, can);
  // Passing through char keeps the byte's value, since the cast back is modulo 256.
  v.uc = static_cast<unsigned char>(MakeChar(in, can));
  v.s = in.Number<short>();
  v.us = in.Number<unsigned short>();
  v.i = in.Number<int>();
  v.u = in.Number<unsigned int>();
  v.ll = in.Number<long long>();
  v.ull = in.Number<unsigned long long>();
  for (wchar_t c : Text(in, can)) {
    const auto code = static_cast<std::uint32_t>(c);
    // AppendUtf8 checks nothing: 0xD800 would come out as ED A0 80, which is not valid UTF-8.
    AppendUtf8(IsScalar(code) && code != 0 ? code : 'x', v.narrow);
  }
  v.wide = Text(in, can);
  v.flag = in.Byte() & 1;
  const std::string blob = in.Bytes(64);
  v.blob.assign(blob.begin(), blob.end());
  for (unsigned n = in.Byte() % 4; n > 0; --n) v.texts.push_back(Text(in, can));
  v.leaf.label = Text(in, can);
  v.leaf.number = in.Number<int>();
  for (unsigned n = in.Byte() % 3; n > 0; --n) {
    // Each entry needs its own Leaf, as the list holds pointers.
    auto leaf = std::make_shared<Leaf>();
    leaf->label = Text(in, can);
    leaf->number = in.Number<int>();
    v.leaves.push_back(leaf);
  }
  return v;
}

}  // namespace fuzz
