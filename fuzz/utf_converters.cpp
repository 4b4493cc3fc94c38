// The six UTF range converters. Input bytes taken as UTF-8, as UTF-16 units
// and as UTF-32 units (raw, and folded into the code space so that most are
// scalar values) go through every converter, strictly and leniently:
//   - the cursors stay inside their ranges, and room for the worst expansion
//     is never too little;
//   - whatever a strict converter accepts, every converter pair brings back
//     unchanged (8-32-8, 8-16-8, 16-32-16, 16-8-16, 32-16-32, 32-8-32), and
//     the two ways from one form to another agree (8-16-32 = 8-32);
//   - lenient conversion accepts everything strict conversion accepts and
//     gives the same units; on UTF-8 the two are the same; its UTF-16 output
//     from UTF-32 is always well-formed;
//   - isLegalUTF8Sequence holds exactly where a converter takes one whole
//     sequence.
#include <cstring>
#include <string>
#include <vector>

#include "fabric/text/utf_conv.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::utf_converters {

using namespace fabric::text;
using U8 = std::vector<unsigned char>;
using U16 = std::vector<unsigned short>;
using U32 = std::vector<wchar_t>;

namespace {

template <class From, class To>
using Converter = ConversionResult (*)(const From**, const From*, To**, To*, ConversionFlags);

struct Run {
  ConversionResult result;
  std::size_t consumed;  // source units before the cursor
};

// One converter over a whole vector into a target of `room` units.
template <class From, class To>
Run Convert(Converter<From, To> convert, const std::vector<From>& in, std::vector<To>& out,
            ConversionFlags flags, std::size_t room) {
  out.assign(room, To{});
  const From* source = in.data();
  To* target = out.data();
  const ConversionResult result =
      convert(&source, in.data() + in.size(), &target, out.data() + out.size(), flags);
  Check(source >= in.data() && source <= in.data() + in.size(), "the source cursor stays inside");
  Check(target >= out.data() && target <= out.data() + out.size(), "the target cursor stays inside");
  Check(result >= conversionOK && result <= sourceIllegal, "a known result");
  out.resize(static_cast<std::size_t>(target - out.data()));
  return {result, static_cast<std::size_t>(source - in.data())};
}

// With room for the worst expansion: four units a source unit is enough for
// every pair of forms.
template <class From, class To>
Run Convert(Converter<From, To> convert, const std::vector<From>& in, std::vector<To>& out,
            ConversionFlags flags) {
  const Run run = Convert(convert, in, out, flags, in.size() * 4);
  Check(run.result != targetExhausted, "the worst expansion fits");
  Check((run.result == conversionOK) == (run.consumed == in.size()) ||
            run.result == sourceIllegal,
        "only a whole conversion consumes everything (or a reported value beyond Unicode)");
  return run;
}

// A converter with its way back, and what a round trip through the two
// shows.
template <class From, class To>
struct Pair {
  Converter<From, To> there;
  Converter<To, From> back;
  const char* round_trip;
};

// Every form to each other form.
constexpr Pair<unsigned char, wchar_t> k8to32{ConvertUTF8toUTF32, ConvertUTF32toUTF8,
                                              "UTF-8 to UTF-32 and back"};
constexpr Pair<unsigned char, unsigned short> k8to16{ConvertUTF8toUTF16, ConvertUTF16toUTF8,
                                                     "UTF-8 to UTF-16 and back"};
constexpr Pair<unsigned short, wchar_t> k16to32{ConvertUTF16toUTF32, ConvertUTF32toUTF16,
                                                "UTF-16 to UTF-32 and back"};
constexpr Pair<unsigned short, unsigned char> k16to8{ConvertUTF16toUTF8, ConvertUTF8toUTF16,
                                                     "UTF-16 to UTF-8 and back"};
constexpr Pair<wchar_t, unsigned short> k32to16{ConvertUTF32toUTF16, ConvertUTF16toUTF32,
                                                "UTF-32 to UTF-16 and back"};
constexpr Pair<wchar_t, unsigned char> k32to8{ConvertUTF32toUTF8, ConvertUTF8toUTF32,
                                              "UTF-32 to UTF-8 and back"};

// The strict conversion of `in`, which must be accepted, back through the
// pair's way back gives `in` again.
template <class From, class To>
void RoundTrip(const Pair<From, To>& pair, const std::vector<From>& in) {
  std::vector<To> middle;
  Check(Convert(pair.there, in, middle, strictConversion).result == conversionOK, pair.round_trip);
  std::vector<From> again;
  Check(Convert(pair.back, middle, again, strictConversion).result == conversionOK && again == in,
        pair.round_trip);
}

// Strict and lenient from one source: lenient accepts what strict accepts,
// with the same output.
template <class From, class To>
ConversionResult StrictAndLenient(Converter<From, To> convert, const std::vector<From>& in,
                                  std::vector<To>& out) {
  const Run strict = Convert(convert, in, out, strictConversion);
  std::vector<To> lenient_out;
  const Run lenient = Convert(convert, in, lenient_out, lenientConversion);
  if (strict.result == conversionOK)
    Check(lenient.result == conversionOK && lenient_out == out,
          "lenient conversion gives what strict conversion accepted");
  return strict.result;
}

// From one form through the pairs `a` and `b` to the two others, strictly
// and leniently: both refuse alike (what `alike` says), and what strict
// conversion accepts each pair brings back unchanged.
template <class From, class A, class B>
void ToTheOtherForms(const std::vector<From>& in, const Pair<From, A>& a, const Pair<From, B>& b,
                     const char* alike) {
  std::vector<A> to_a;
  std::vector<B> to_b;
  const ConversionResult result_a = StrictAndLenient(a.there, in, to_a);
  const ConversionResult result_b = StrictAndLenient(b.there, in, to_b);
  Check(result_a == result_b, alike);
  if (result_a != conversionOK) return;
  RoundTrip(a, in);
  RoundTrip(b, in);
}

void FromUtf8(const U8& utf8) {
  U32 utf32;
  U16 utf16;
  const Run to32 = Convert(ConvertUTF8toUTF32, utf8, utf32, strictConversion);
  const Run to16 = Convert(ConvertUTF8toUTF16, utf8, utf16, strictConversion);
  Check(to32.result == to16.result && to32.consumed == to16.consumed,
        "UTF-8 stops alike on the way to UTF-16 and UTF-32");
  {
    U32 lenient;
    const Run run = Convert(ConvertUTF8toUTF32, utf8, lenient, lenientConversion);
    Check(run.result == to32.result && run.consumed == to32.consumed && lenient == utf32,
          "strict and lenient are one on UTF-8");
  }

  // Sequence by sequence: legal exactly where one whole sequence converts
  // into a target of one unit.
  const unsigned char* const end = utf8.data() + utf8.size();
  for (const unsigned char* at = utf8.data(); at < end;) {
    const unsigned char* source = at;
    wchar_t one[1];
    wchar_t* target = one;
    ConvertUTF8toUTF32(&source, end, &target, one + 1, strictConversion);
    const bool legal = isLegalUTF8Sequence(at, end);
    Check(legal == (target == one + 1), "isLegalUTF8Sequence holds where one sequence converts");
    if (!legal) {
      Check(source == at, "nothing of an illegal sequence converts");
      Check(static_cast<std::size_t>(at - utf8.data()) == to32.consumed,
            "the whole conversion stops at the first illegal sequence");
      break;
    }
    Check(source > at && source - at <= 4, "a sequence is one to four bytes");
    at = source;
  }

  if (to32.result != conversionOK) return;
  RoundTrip(k8to32, utf8);
  RoundTrip(k8to16, utf8);
  U32 via16;
  Check(Convert(ConvertUTF16toUTF32, utf16, via16, strictConversion).result == conversionOK &&
            via16 == utf32,
        "UTF-8 to UTF-16 to UTF-32 is UTF-8 to UTF-32");
}

void FromUtf16(const U16& utf16) {
  ToTheOtherForms(utf16, k16to32, k16to8, "UTF-16 is refused alike on the way to UTF-8 and UTF-32");
  // Lenient conversion stops only at a high surrogate that ends the range.
  U32 lenient;
  const Run run = Convert(ConvertUTF16toUTF32, utf16, lenient, lenientConversion);
  Check(run.result == conversionOK ||
            (run.result == sourceExhausted && run.consumed + 1 == utf16.size() &&
             utf16.back() >= 0xD800 && utf16.back() <= 0xDBFF),
        "lenient UTF-16 stops only at a high surrogate ending the range");
}

void FromUtf32(const U32& utf32) {
  ToTheOtherForms(utf32, k32to16, k32to8, "UTF-32 is refused alike on the way to UTF-8 and UTF-16");
  // Lenient: U+FFFD in place of what UTF-16 cannot hold, one unit or pair per
  // value; the result reads back as well-formed UTF-16.
  U16 lenient;
  Check(Convert(ConvertUTF32toUTF16, utf32, lenient, lenientConversion).result == conversionOK,
        "lenient UTF-32 to UTF-16 converts everything");
  U32 back;
  Check(Convert(ConvertUTF16toUTF32, lenient, back, strictConversion).result == conversionOK &&
            back.size() == utf32.size(),
        "lenient UTF-16 output is well-formed, a value for a value");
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
  U32 utf32 = Units<wchar_t>(data, size);
  FromUtf32(utf32);
  // Folded into 0 .. 0x1FFFFF: mostly scalar values, some surrogates, some
  // beyond U+10FFFF.
  for (wchar_t& c : utf32) c = static_cast<wchar_t>(static_cast<std::uint32_t>(c) & 0x1FFFFF);
  FromUtf32(utf32);
  return 0;
}

}  // namespace fuzz::utf_converters
