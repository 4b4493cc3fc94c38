// The incremental Base64 classes against the whole-buffer functions. Any
// bytes fed to a Base64Encoder in pieces, with the output taken in pieces of
// every kind (narrow and wide strings, appended or not, with and without a
// count, and streams), give the text EncodeBase64 gives. Any text fed to a
// Base64Decoder in pieces, with and without the skip flag, is accepted
// exactly when DecodeBase64 accepts it, and gives the same bytes however they
// are taken out; the wide forms agree with the narrow ones on ASCII text.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "fabric/text/base64.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::base64_stream {

using namespace fabric::text;
using Bytes = std::vector<unsigned char>;

namespace {

// Piece sizes and the ways output is taken, drawn from the input's first
// bytes: the same input always cuts the same way.
class Cuts {
 public:
  explicit Cuts(std::uint32_t seed) : state_(seed | 1) {}
  // 0 to 16 units; 0 feeds an empty piece, which must change nothing.
  std::size_t Piece() { return Next() % 17; }
  unsigned Choice(unsigned n) { return Next() % n; }

 private:
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  std::uint32_t state_;
};

// Takes what the encoder has queued, one way or another, onto `text`.
void TakeEncoded(Base64Encoder& encoder, Cuts& cuts, std::string& text) {
  switch (cuts.Choice(6)) {
    case 0: {
      std::string part = "stale";
      Check(!encoder.RetrieveEncoded(part, false), "taking everything leaves nothing queued");
      text += part;
      break;
    }
    case 1: {
      const std::size_t before = text.size();
      const std::size_t count = cuts.Piece();
      const bool more = encoder.RetrieveEncoded(text, count, true);
      Check(text.size() - before <= count, "a count bounds what is taken");
      if (more) Check(text.size() - before == count, "a take that leaves output queued takes its whole count");
      break;
    }
    case 2: {
      std::wstring wide = L"stale";
      encoder.RetrieveEncoded(wide, false);
      for (wchar_t c : wide) {
        Check(c > 0 && c < 0x80, "the wide text is ASCII");
        text += static_cast<char>(c);
      }
      break;
    }
    case 3: {
      std::ostringstream out;
      Check(!encoder.RetrieveEncoded(out), "a good stream takes everything");
      text += out.str();
      break;
    }
    case 4: {
      std::wostringstream out;
      encoder.RetrieveEncoded(out, cuts.Piece());
      for (wchar_t c : out.str()) text += static_cast<char>(c);
      break;
    }
    default:
      break;  // leave it queued for later
  }
}

void Encoding(const Bytes& bytes, Cuts& cuts) {
  std::string whole;
  EncodeBase64(bytes, whole);

  Base64Encoder encoder;
  std::string text;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t n = std::min(cuts.Piece(), bytes.size() - at);
    encoder.Encode(bytes.data() + at, bytes.data() + at + n, false);
    at += n;
    TakeEncoded(encoder, cuts, text);
  }
  encoder.Encode(bytes.data() + at, bytes.data() + at, true);
  std::string rest;
  encoder.RetrieveEncoded(rest, false);
  text += rest;
  Check(text == whole, "encoding in pieces gives the whole text");
}

// Takes what the decoder has queued, one way or another, onto `bytes`.
void TakeDecoded(Base64Decoder& decoder, Cuts& cuts, Bytes& bytes) {
  switch (cuts.Choice(4)) {
    case 0: {
      Bytes part = {0x5a};
      Check(!decoder.RetrieveDecoded(part, false), "taking everything leaves nothing queued");
      bytes.insert(bytes.end(), part.begin(), part.end());
      break;
    }
    case 1: {
      const std::size_t before = bytes.size();
      const std::size_t count = cuts.Piece();
      const bool more = decoder.RetrieveDecoded(bytes, count, true);
      Check(bytes.size() - before <= count, "a count bounds what is taken");
      if (more) Check(bytes.size() - before == count, "a take that leaves output queued takes its whole count");
      break;
    }
    case 2: {
      std::ostringstream out;
      decoder.RetrieveDecoded(out, cuts.Piece());
      const std::string part = out.str();
      bytes.insert(bytes.end(), part.begin(), part.end());
      break;
    }
    default:
      break;
  }
}

// Decodes `text` in pieces; false when a piece is refused.
bool DecodeInPieces(const std::string& text, bool skip, Cuts& cuts, Bytes& bytes) {
  Base64Decoder decoder(skip);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = std::min(cuts.Piece(), text.size() - at);
    if (!decoder.Decode(text.data() + at, text.data() + at + n, false)) return false;
    at += n;
    TakeDecoded(decoder, cuts, bytes);
  }
  if (!decoder.Decode(text.data() + at, text.data() + at, true)) return false;
  Bytes rest;
  decoder.RetrieveDecoded(rest, false);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return true;
}

void Decoding(const std::string& text, bool skip, Cuts& cuts) {
  const Bytes untouched = {0x5a};
  Bytes whole = untouched;
  const bool accepted = DecodeBase64(text, whole, skip);
  if (!accepted) Check(whole == untouched, "a refused text leaves the output alone");

  Bytes pieces;
  Check(DecodeInPieces(text, skip, cuts, pieces) == accepted,
        "decoding in pieces accepts what decoding whole accepts");
  if (accepted) Check(pieces == whole, "decoding in pieces gives the same bytes");

  // The wide forms are the narrow ones after the locale's conversion, which
  // is the identity on ASCII (a NUL ends the wide text's C string).
  const std::string ascii = text.substr(0, text.find('\0'));
  if (std::all_of(ascii.begin(), ascii.end(), [](char c) { return c > 0; })) {
    Bytes narrow = untouched, wide = untouched;
    const bool narrow_ok = DecodeBase64(ascii, narrow, skip);
    Check(DecodeBase64(std::wstring(ascii.begin(), ascii.end()), wide, skip) == narrow_ok &&
              wide == narrow,
          "the wide decoder agrees with the narrow one");
    Base64Decoder decoder(skip);
    Bytes wide_pieces;
    const bool wide_ok = decoder.Decode(std::wstring(ascii.begin(), ascii.end()), true);
    decoder.RetrieveDecoded(wide_pieces, false);
    Check(wide_ok == narrow_ok && (!wide_ok || wide_pieces == narrow),
          "the decoder's wide form agrees with DecodeBase64");
  }

  if (!accepted) return;
  std::string again;
  EncodeBase64(whole, again);
  Bytes back;
  Check(DecodeBase64(again, back, false) && back == whole,
        "decoded bytes encode into a text that decodes to them");
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input in(data, size);
  Cuts cuts(in.Number<std::uint32_t>());
  const std::string rest = in.Rest();
  Encoding(Bytes(rest.begin(), rest.end()), cuts);
  Decoding(rest, false, cuts);
  Decoding(rest, true, cuts);
  return 0;
}

}  // namespace fuzz::base64_stream
