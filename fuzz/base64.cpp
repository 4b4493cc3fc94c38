// Base64 both ways. Any bytes encode into a text that decodes back to them;
// any text the decoder accepts gives bytes that encode into a text decoding
// to the same bytes, and a refused text leaves the output alone.
#include <string>
#include <vector>

#include "fabric/text/base64.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::base64 {

using namespace fabric::text;
using Bytes = std::vector<unsigned char>;

namespace {

void Encoding(const Bytes& bytes) {
  std::string text;
  EncodeBase64(bytes, text);
  Check(text.size() == (bytes.size() + 2) / 3 * 4, "four characters per group of three");
  std::wstring wide;
  EncodeBase64(bytes, wide);
  Check(wide == std::wstring(text.begin(), text.end()), "the wide text is the narrow one");

  Bytes back;
  Check(DecodeBase64(text, back, false), "an encoded text decodes");
  Check(back == bytes, "encoded bytes decode to themselves");
}

void Decoding(const std::string& text) {
  const Bytes untouched = {0x5a};
  Bytes bytes = untouched;
  if (!DecodeBase64(text, bytes, false)) {
    Check(bytes == untouched, "a refused text leaves the output alone");
    return;
  }
  std::string again;
  EncodeBase64(bytes, again);
  Bytes back;
  Check(DecodeBase64(again, back, false) && back == bytes,
        "decoded bytes encode into a text that decodes to them");
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Encoding(Bytes(text.begin(), text.end()));
  Decoding(text);
  return 0;
}

}  // namespace fuzz::base64
