/*
 * Converts bytes to Base64 text and back, piece by piece. Encoder and decoder work alike: input
 * gathers in pending_ until a group is complete, the result goes to queue_, and the Retrieve calls
 * drain that queue from the front. Both members survive between calls, so a piece may end in the
 * middle of a group; only the final flag settles an incomplete one. The whole-buffer functions at
 * the end run one such object once, and the wide string forms convert through string_conv.
 */
#include "fabric/text/base64.h"

#include <algorithm>
#include <ostream>

#include "fabric/text/string_conv.h"

namespace fabric {
namespace text {

namespace detail {

namespace {

// A character's position is its value, and DecodeBase64Char has to stay the exact inverse.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Given separately because the array also holds the terminating NUL, so its own size is 65.
constexpr unsigned int kAlphabetSize = 64;

}  // namespace

char GetBase64Char(unsigned int value) { return value < kAlphabetSize ? kAlphabet[value] : '\0'; }

bool DecodeBase64Char(char c, unsigned char& value) {
  if (c >= 'A' && c <= 'Z') {
    value = static_cast<unsigned char>(c - 'A');
  } else if (c >= 'a' && c <= 'z') {
    // Lower case follows the 26 capitals, and digits start after 52 letters: 'b' gives 1 + 26 =
    // 27.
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

}  // namespace detail

namespace {

constexpr char kPad = '=';
// At most this many "=" end a text.
constexpr int kMaxPadding = 2;

// Moves up to `count` items from the front of `queue` into `out`, appended or
// replacing; returns whether items remain.
template <class Out, class Queue>
bool MoveFront(Queue& queue, Out& out, std::size_t count, bool append) {
  // Cleared before anything is moved, so a count of 0 or an empty queue leaves an empty result.
  if (!append) out.clear();
  // Limits the count to what is queued, which keeps the iterators below within the queue.
  const std::size_t n = std::min(count, queue.size());
  out.insert(out.end(), queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
  queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
  return !queue.empty();
}

// Writes up to `count` items to `out` one at a time; the first item the
// stream refuses stays queued with everything after it.
template <class Ch, class Queue>
bool WriteFront(Queue& queue, std::basic_ostream<Ch>& out, std::size_t count) {
  while (count > 0 && !queue.empty()) {
    out.put(static_cast<Ch>(queue.front()));
    // Tested before the pop, so a refused item is not lost; a stream that had already failed takes
    // nothing from the queue.
    if (!out) break;
    queue.pop_front();
    --count;
  }
  return !queue.empty();
}

// The largest size_t, so that the queue's own length is always the limit.
constexpr std::size_t kAll = static_cast<std::size_t>(-1);

}  // namespace

void Base64Encoder::Encode(const unsigned char* begin, const unsigned char* end, bool final) {
  using detail::GetBase64Char;
  for (const unsigned char* p = begin; p != end; ++p) {
    // Only two bytes ever wait. The third completes the group and is used directly from the input.
    if (pending_count_ < 2) {
      pending_[pending_count_++] = *p;
      continue;
    }
    // Splits 24 bits into four values of 6 bits. Bytes 1, 2, 3 give 0, 16, 8, 3, which is "AQID".
    const unsigned int b0 = pending_[0], b1 = pending_[1], b2 = *p;
    queue_.push_back(GetBase64Char(b0 >> 2));
    queue_.push_back(GetBase64Char(((b0 & 3) << 4) | (b1 >> 4)));
    queue_.push_back(GetBase64Char(((b1 & 15) << 2) | (b2 >> 6)));
    queue_.push_back(GetBase64Char(b2 & 63));
    pending_count_ = 0;
  }
  // Without the final flag, one or two leftover bytes wait for the next call.
  if (!final) return;
  // Eight bits fill one character and two bits of the next, the rest being zero: byte 255 gives 63
  // and 48, so "/w==".
  if (pending_count_ == 1) {
    const unsigned int b0 = pending_[0];
    queue_.push_back(GetBase64Char(b0 >> 2));
    queue_.push_back(GetBase64Char((b0 & 3) << 4));
    queue_.push_back(kPad);
    queue_.push_back(kPad);
  } else if (pending_count_ == 2) {
    // Sixteen bits need three characters, the last with two zero bits: bytes 1, 2 give "AQI=".
    const unsigned int b0 = pending_[0], b1 = pending_[1];
    queue_.push_back(GetBase64Char(b0 >> 2));
    queue_.push_back(GetBase64Char(((b0 & 3) << 4) | (b1 >> 4)));
    queue_.push_back(GetBase64Char((b1 & 15) << 2));
    queue_.push_back(kPad);
  }
  // The encoder can now start a new text. Characters not yet retrieved stay queued ahead of it.
  pending_count_ = 0;
}

void Base64Encoder::Encode(const std::vector<unsigned char>& bytes, bool final) {
  Encode(bytes.data(), bytes.data() + bytes.size(), final);
}

bool Base64Encoder::RetrieveEncoded(std::string& out, bool append) {
  // Takes the whole queue, so the result is false, as nothing remains.
  return MoveFront(queue_, out, kAll, append);
}

bool Base64Encoder::RetrieveEncoded(std::string& out, std::size_t count, bool append) {
  return MoveFront(queue_, out, count, append);
}

bool Base64Encoder::RetrieveEncoded(std::wstring& out, bool append) {
  std::string narrow;
  MoveFront(queue_, narrow, kAll, false);
  if (!append) {
    out = string_conv<wchar_t, char>(narrow);
  } else if (!narrow.empty()) {
    out += string_conv<wchar_t, char>(narrow);
  }
  return false;
}

bool Base64Encoder::RetrieveEncoded(std::ostream& out) { return WriteFront(queue_, out, kAll); }

bool Base64Encoder::RetrieveEncoded(std::ostream& out, std::size_t count) {
  return WriteFront(queue_, out, count);
}

// Widens each character with a plain cast, unlike the wide string form, which converts the whole
// text.
bool Base64Encoder::RetrieveEncoded(std::wostream& out) { return WriteFront(queue_, out, kAll); }

bool Base64Encoder::RetrieveEncoded(std::wostream& out, std::size_t count) {
  return WriteFront(queue_, out, count);
}

Base64Decoder::Base64Decoder(bool skip_invalid) : skip_invalid_(skip_invalid) {}

bool Base64Decoder::Decode(const char* begin, const char* end, bool final) {
  for (const char* p = begin; p != end; ++p) {
    // Tested before the alphabet, so the skip flag never drops a "=".
    if (*p == kPad) {
      // The count is a member, so a third "=" is refused even when it arrives in a later piece.
      if (padding_count_ == kMaxPadding) return false;
      ++padding_count_;
      continue;
    }
    unsigned char value;
    if (!detail::DecodeBase64Char(*p, value)) {
      if (skip_invalid_) continue;
      return false;
    }
    // Stands after the skip above: with the flag set, foreign characters may follow the padding,
    // but alphabet characters may not.
    if (padding_count_ != 0) return false;  // data after padding
    if (pending_count_ < 3) {
      pending_[pending_count_++] = value;
      continue;
    }
    // Joins four 6-bit values into three bytes, the casts dropping bits that belong to the byte
    // before. For "AQID" the values 0, 16, 8, 3 give 1, then 258 cut to 2, then 515 cut to 3.
    const unsigned int c1 = pending_[0], c2 = pending_[1], c3 = pending_[2], c4 = value;
    queue_.push_back(static_cast<unsigned char>((c1 << 2) | (c2 >> 4)));
    queue_.push_back(static_cast<unsigned char>((c2 << 4) | (c3 >> 2)));
    queue_.push_back(static_cast<unsigned char>((c3 << 6) | c4));
    pending_count_ = 0;
  }
  if (!final) return true;

  // The padding must match what the last group lacks; after a complete group
  // it is ignored.
  const unsigned int c1 = pending_[0], c2 = pending_[1], c3 = pending_[2];
  switch (pending_count_) {
    case 0:
      break;
    // Twelve bits hold one byte and four unused bits, so "AR==" decodes to 1 just as "AQ==" does.
    case 2:
      if (padding_count_ != 2) return false;
      queue_.push_back(static_cast<unsigned char>((c1 << 2) | (c2 >> 4)));
      break;
    // Eighteen bits hold two bytes and two unused bits.
    case 3:
      if (padding_count_ != 1) return false;
      queue_.push_back(static_cast<unsigned char>((c1 << 2) | (c2 >> 4)));
      queue_.push_back(static_cast<unsigned char>((c2 << 4) | (c3 >> 2)));
      break;
    // A single leftover character carries 6 bits, too few for a byte.
    default:
      return false;
  }
  // Both counts return to zero so that the decoder can take another text.
  pending_count_ = 0;
  padding_count_ = 0;
  return true;
}

bool Base64Decoder::Decode(const std::string& text, bool final) {
  return Decode(text.data(), text.data() + text.size(), final);
}

bool Base64Decoder::Decode(const std::wstring& text, bool final) {
  return Decode(string_conv<char, wchar_t>(text), final);
}

bool Base64Decoder::RetrieveDecoded(std::vector<unsigned char>& out, bool append) {
  return MoveFront(queue_, out, kAll, append);
}

bool Base64Decoder::RetrieveDecoded(std::vector<unsigned char>& out, std::size_t count,
                                    bool append) {
  return MoveFront(queue_, out, count, append);
}

bool Base64Decoder::RetrieveDecoded(std::ostream& out) { return WriteFront(queue_, out, kAll); }

bool Base64Decoder::RetrieveDecoded(std::ostream& out, std::size_t count) {
  return WriteFront(queue_, out, count);
}

void EncodeBase64(const std::vector<unsigned char>& bytes, std::string& out) {
  Base64Encoder encoder;
  encoder.Encode(bytes, true);
  // Replaces the destination, so empty input gives an empty string. The return value says nothing
  // new, since the whole queue is moved.
  encoder.RetrieveEncoded(out, false);
}

void EncodeBase64(const std::vector<unsigned char>& bytes, std::wstring& out) {
  std::string narrow;
  EncodeBase64(bytes, narrow);
  out = string_conv<wchar_t, char>(narrow);
}

bool DecodeBase64(const std::string& text, std::vector<unsigned char>& out, bool skip_invalid) {
  Base64Decoder decoder(skip_invalid);
  // Bytes decoded before a failure stay in the local decoder and vanish with it, so the caller's
  // vector is touched only on success.
  if (!decoder.Decode(text, true)) return false;
  decoder.RetrieveDecoded(out, false);
  return true;
}

bool DecodeBase64(const std::wstring& text, std::vector<unsigned char>& out, bool skip_invalid) {
  // The conversion runs before the decoding starts, so if it throws, the destination is unchanged.
  return DecodeBase64(string_conv<char, wchar_t>(text), out, skip_invalid);
}

}  // namespace text
}  // namespace fabric
