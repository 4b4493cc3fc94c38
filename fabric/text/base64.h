// Standard Base64, the form of byte vectors in settings and event files:
// alphabet A-Z a-z 0-9 + / (values 0 to 63), every three bytes give four
// characters (6 bits each, most significant first), a final group of one or
// two bytes is padded with "==" or "=" to four characters. The encoder writes
// no line breaks.
//
// The decoder insists on the padding and on nothing but padding after it, and
// departs from a strict decoder in two ways that files already written may
// rely on: up to two "=" after a complete group are accepted and ignored; the
// unused low bits of the last character before the padding are ignored.
#pragma once

#include <string>
#include <vector>

namespace fabric {
namespace text {

// Replaces `out` with the whole Base64 text of `bytes`.
void EncodeBase64(const std::vector<unsigned char>& bytes, std::string& out);
void EncodeBase64(const std::vector<unsigned char>& bytes, std::wstring& out);

// Decodes the whole text. On success replaces `out` and returns true; on
// failure (a character outside the alphabet, a third "=", data after "=", a
// last group whose padding does not match it) returns false and leaves `out`
// alone.
bool DecodeBase64(const std::string& text, std::vector<unsigned char>& out);

}  // namespace text
}  // namespace fabric
