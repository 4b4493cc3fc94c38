// Standard Base64, the form of byte vectors in settings and event files:
// alphabet A-Z a-z 0-9 + / (values 0 to 63), every three bytes give four
// characters (6 bits each, most significant first), a final group of one or
// two bytes is padded with "==" or "=" to four characters. The encoder writes
// no line breaks.
//
// The decoder insists on the padding and on nothing but padding after it, and
// departs from a strict decoder in three ways that files already written may
// rely on: up to two "=" after a complete group are accepted and ignored; the
// unused low bits of the last character before the padding are ignored; with
// the skip flag, every character outside the alphabet (but never "=") is
// skipped wherever it stands.
//
// Both directions are incremental: feed the input in pieces, setting the
// final flag on the last one, and take the output whenever convenient. The
// whole-buffer EncodeBase64 and DecodeBase64 are one encoder or decoder fed
// once.
#pragma once

#include <cstddef>
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

namespace fabric {
namespace text {

namespace detail {

// 0..63 to its character; anything larger gives '\0'.
char GetBase64Char(unsigned int value);
// The value of an alphabet character; false for any other ("=" included).
bool DecodeBase64Char(char c, unsigned char& value);

}  // namespace detail

// Not for two threads at once.
class Base64Encoder {
 public:
  Base64Encoder() = default;
  Base64Encoder(const Base64Encoder&) = delete;
  Base64Encoder& operator=(const Base64Encoder&) = delete;

  // Queues four characters per complete group of three bytes; with `final`,
  // also the padded last group, after which a new text may begin.
  void Encode(const unsigned char* begin, const unsigned char* end, bool final);
  void Encode(const std::vector<unsigned char>& bytes, bool final);

  // The Retrieve forms move queued characters out and return whether any
  // remain queued. Without `append` the destination string is replaced (and
  // cleared when nothing is moved). `count` 0 moves nothing.
  bool RetrieveEncoded(std::string& out, bool append);
  bool RetrieveEncoded(std::string& out, std::size_t count, bool append);
  bool RetrieveEncoded(std::wstring& out, bool append);
  // Stream forms stop at the first character the stream refuses; it and the
  // rest stay queued.
  bool RetrieveEncoded(std::ostream& out);
  bool RetrieveEncoded(std::ostream& out, std::size_t count);
  bool RetrieveEncoded(std::wostream& out);
  bool RetrieveEncoded(std::wostream& out, std::size_t count);

 private:
  unsigned char pending_[2] = {0, 0};
  int pending_count_ = 0;
  std::deque<char> queue_;
};

class Base64Decoder {
 public:
  // `skip_invalid`: characters outside the alphabet are skipped instead of
  // failing the decoding.
  explicit Base64Decoder(bool skip_invalid);
  Base64Decoder(const Base64Decoder&) = delete;
  Base64Decoder& operator=(const Base64Decoder&) = delete;

  // Queues three bytes per complete group of four characters. Returns false
  // on a refused character, on a third "=", on data after "=", and, with
  // `final`, on a last group whose padding does not match it. After a failure
  // the state is that at the failing character; discard the decoder.
  bool Decode(const char* begin, const char* end, bool final);
  bool Decode(const std::string& text, bool final);
  // Converts through the locale first (fabric::Error when it cannot), up to
  // the first NUL.
  bool Decode(const std::wstring& text, bool final);

  // As the encoder's Retrieve forms, for bytes.
  bool RetrieveDecoded(std::vector<unsigned char>& out, bool append);
  bool RetrieveDecoded(std::vector<unsigned char>& out, std::size_t count, bool append);
  bool RetrieveDecoded(std::ostream& out);
  bool RetrieveDecoded(std::ostream& out, std::size_t count);

 private:
  bool skip_invalid_;
  unsigned char pending_[3] = {0, 0, 0};
  int pending_count_ = 0;
  int padding_count_ = 0;
  std::deque<unsigned char> queue_;
};

// Replaces `out` with the whole Base64 text of `bytes`.
void EncodeBase64(const std::vector<unsigned char>& bytes, std::string& out);
void EncodeBase64(const std::vector<unsigned char>& bytes, std::wstring& out);

// Decodes the whole text. On success replaces `out` and returns true; on
// failure returns false and leaves `out` alone. The wide form converts through
// the locale first (fabric::Error when it cannot), up to the first NUL.
bool DecodeBase64(const std::string& text, std::vector<unsigned char>& out, bool skip_invalid);
bool DecodeBase64(const std::wstring& text, std::vector<unsigned char>& out, bool skip_invalid);

}  // namespace text
}  // namespace fabric
