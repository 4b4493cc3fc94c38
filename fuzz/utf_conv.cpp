// The UTF converters. Input bytes taken as UTF-8, and as UTF-32 and UTF-16
// units, are converted strictly; whatever converts whole converts back to
// the same units, by every path (8-32-8, 8-16-8, 16-32-16, 8-16-32 = 8-32).
// Lenient conversions never leave the target range and end conversionOK or
// with the documented stop.
#include <cstring>
#include <string>
#include <vector>

#include "fabric/text/utf_conv.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::utf_conv {

using namespace fabric::text;
using U8 = std::vector<unsigned char>;
using U16 = std::vector<unsigned short>;
using U32 = std::vector<wchar_t>;

namespace {

// One converter over whole vectors, with room for the worst expansion.
template <class From, class To, class F>
ConversionResult Run(F convert, const std::vector<From>& in, std::vector<To>& out,
                     ConversionFlags flags) {
  out.assign(in.size() * 4 + 4, To{});
  const From* source = in.data();
  To* target = out.data();
  const ConversionResult result =
      convert(&source, in.data() + in.size(), &target, out.data() + out.size(), flags);
  Check(source >= in.data() && source <= in.data() + in.size(), "the source cursor stays inside");
  Check(target >= out.data() && target <= out.data() + out.size(), "the target cursor stays inside");
  Check(result != targetExhausted, "the worst expansion fits");
  out.resize(static_cast<std::size_t>(target - out.data()));
  return result;
}

void FromUtf8(const U8& utf8) {
  U32 utf32;
  U16 utf16;
  const ConversionResult to32 = Run(ConvertUTF8toUTF32, utf8, utf32, strictConversion);
  const ConversionResult to16 = Run(ConvertUTF8toUTF16, utf8, utf16, strictConversion);
  Check(to32 == to16, "UTF-8 is refused alike on the way to UTF-16 and UTF-32");
  if (to32 != conversionOK) return;

  U8 back;
  Check(Run(ConvertUTF32toUTF8, utf32, back, strictConversion) == conversionOK && back == utf8,
        "UTF-8 to UTF-32 and back gives the same bytes");
  Check(Run(ConvertUTF16toUTF8, utf16, back, strictConversion) == conversionOK && back == utf8,
        "UTF-8 to UTF-16 and back gives the same bytes");
  U32 via16;
  Check(Run(ConvertUTF16toUTF32, utf16, via16, strictConversion) == conversionOK &&
            via16 == utf32,
        "UTF-8 to UTF-16 to UTF-32 is UTF-8 to UTF-32");
  // Every sequence the converters took whole is legal, one by one.
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = utf8[i];
    const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    Check(isLegalUTF8Sequence(utf8.data() + i, utf8.data() + utf8.size()),
          "a converted sequence is legal");
    i += n;
  }
}

void FromUtf32(const U32& utf32) {
  U16 utf16;
  U8 utf8;
  const ConversionResult to16 = Run(ConvertUTF32toUTF16, utf32, utf16, strictConversion);
  const ConversionResult to8 = Run(ConvertUTF32toUTF8, utf32, utf8, strictConversion);
  Check(to16 == to8, "UTF-32 is refused alike on the way to UTF-8 and UTF-16");
  if (to16 == conversionOK) {
    U32 back;
    Check(Run(ConvertUTF16toUTF32, utf16, back, strictConversion) == conversionOK &&
              back == utf32,
          "UTF-32 to UTF-16 and back gives the same units");
    Check(Run(ConvertUTF8toUTF32, utf8, back, strictConversion) == conversionOK && back == utf32,
          "UTF-32 to UTF-8 and back gives the same units");
  }
  // Lenient: U+FFFD in place of what cannot be encoded; the UTF-16 form then
  // reads back as well-formed.
  U16 lenient;
  Check(Run(ConvertUTF32toUTF16, utf32, lenient, lenientConversion) == conversionOK,
        "lenient UTF-32 to UTF-16 converts everything");
  U32 back;
  Check(Run(ConvertUTF16toUTF32, lenient, back, strictConversion) == conversionOK,
        "lenient UTF-16 output is well-formed");
}

void FromUtf16(const U16& utf16) {
  U32 utf32;
  U8 utf8;
  const ConversionResult to32 = Run(ConvertUTF16toUTF32, utf16, utf32, strictConversion);
  const ConversionResult to8 = Run(ConvertUTF16toUTF8, utf16, utf8, strictConversion);
  Check(to32 == to8, "UTF-16 is refused alike on the way to UTF-8 and UTF-32");
  if (to32 != conversionOK) return;
  U16 back;
  Check(Run(ConvertUTF32toUTF16, utf32, back, strictConversion) == conversionOK && back == utf16,
        "UTF-16 to UTF-32 and back gives the same units");
  Check(Run(ConvertUTF8toUTF16, utf8, back, strictConversion) == conversionOK && back == utf16,
        "UTF-16 to UTF-8 and back gives the same units");
}

template <class T>
std::vector<T> Units(const std::uint8_t* data, std::size_t size) {
  std::vector<T> units(size / sizeof(T));
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(T));
  return units;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  FromUtf8(U8(data, data + size));
  FromUtf16(Units<unsigned short>(data, size));
  FromUtf32(Units<wchar_t>(data, size));
  return 0;
}

}  // namespace fuzz::utf_conv
