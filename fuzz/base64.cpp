// Base64 both ways. Any bytes encode into a text that decodes back to them,
// whole or fed in pieces; any text the decoder accepts (strict or skipping)
// gives bytes that encode into a text decoding to the same bytes, and the
// decoder fed in pieces agrees with the decoder fed the whole text.
#include <string>
#include <vector>

#include "fabric/text/base64.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::base64 {

using namespace fabric::text;
using Bytes = std::vector<unsigned char>;

namespace {

// Decodes `text` in two pieces split at `split`.
bool DecodeInPieces(const std::string& text, std::size_t split, bool skip, Bytes& out) {
  Base64Decoder decoder(skip);
  split = text.empty() ? 0 : split % (text.size() + 1);
  if (!decoder.Decode(text.data(), text.data() + split, false)) return false;
  if (!decoder.Decode(text.data() + split, text.data() + text.size(), true)) return false;
  decoder.RetrieveDecoded(out, false);
  return true;
}

void Encoding(const Bytes& bytes, std::size_t split) {
  std::string text;
  EncodeBase64(bytes, text);
  Check(text.size() == (bytes.size() + 2) / 3 * 4, "four characters per group of three");
  Base64Encoder encoder;
  split = split % (bytes.size() + 1);
  encoder.Encode(bytes.data(), bytes.data() + split, false);
  encoder.Encode(bytes.data() + split, bytes.data() + bytes.size(), true);
  std::string pieces;
  encoder.RetrieveEncoded(pieces, false);
  Check(pieces == text, "encoding in pieces gives the same text");
  std::wstring wide;
  EncodeBase64(bytes, wide);
  Check(wide == std::wstring(text.begin(), text.end()), "the wide text is the narrow one");

  Bytes back;
  Check(DecodeBase64(text, back, false), "an encoded text decodes");
  Check(back == bytes, "encoded bytes decode to themselves");
}

void Decoding(const std::string& text, std::size_t split, bool skip) {
  Bytes bytes;
  const bool whole = DecodeBase64(text, bytes, skip);
  Bytes pieces;
  const bool in_pieces = DecodeInPieces(text, split, skip, pieces);
  Check(whole == in_pieces, "decoding in pieces accepts what decoding whole accepts");
  if (!whole) return;
  Check(pieces == bytes, "decoding in pieces gives the same bytes");
  std::string again;
  EncodeBase64(bytes, again);
  Bytes back;
  Check(DecodeBase64(again, back, false) && back == bytes,
        "decoded bytes encode into a text that decodes to them");
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::size_t split = in.Number<std::uint16_t>();
  const std::string rest = in.Rest();
  Encoding(Bytes(rest.begin(), rest.end()), split);
  Decoding(rest, split, false);
  Decoding(rest, split, true);
  return 0;
}

}  // namespace fuzz::base64
