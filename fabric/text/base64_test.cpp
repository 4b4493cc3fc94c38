/*
 * Checks Base64 in both directions: the one-call functions, the incremental Base64Encoder and
 * Base64Decoder, and the character tables beneath them. Outputs often start with leftover content,
 * so that replacing, appending and leaving alone can be told apart. The incremental tests feed
 * pieces, set a final flag with the last one to close the group, then draw the result from the
 * object's queue, in parts or whole, into strings, byte vectors or streams.
 */
#include "fabric/text/base64.h"

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/locale.h"
#include "fabric/error/error.h"

namespace fabric {
namespace text {
namespace {

using Bytes = std::vector<unsigned char>;

// Copies by the string's own length, so a zero byte inside it is kept; a literal holding one must
// be given to std::string with an explicit length.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Base64Test, EncodesWithPadding) {
  struct Case {
    // A std::string rather than a C string, so that the case of three zero bytes keeps its length.
    std::string bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {"abcd", "YWJjZA=="},
      {std::string("\x00\x00\x00", 3), "AAAA"},
      {"\xfb\xff\xbf", "+/+/"},  // the last two letters of the alphabet
      {"\xff", "/w=="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string narrow = "old";
    EncodeBase64(B(c.bytes), narrow);
    EXPECT_EQ(narrow, c.text);
    std::wstring wide = L"old";
    EncodeBase64(B(c.bytes), wide);
    EXPECT_EQ(wide, std::wstring(narrow.begin(), narrow.end()));

    // The empty text must clear these leftovers too, since it decodes successfully to no bytes.
    Bytes decoded = {1, 2};
    EXPECT_TRUE(DecodeBase64(std::string(c.text), decoded, false));
    EXPECT_EQ(decoded, B(c.bytes));
    decoded = {1, 2};
    EXPECT_TRUE(DecodeBase64(wide, decoded, false));
    EXPECT_EQ(decoded, B(c.bytes));
  }
}

TEST(Base64Test, DecodingAcceptsOnlyWhatItShould) {
  struct Case {
    const char* text;
    bool skip;
    bool ok;
    // Compared only when `ok` is true; a failing case is checked against the leftover byte
    // instead.
    std::string bytes;
  };
  // Four characters of six bits make three bytes. In "YR==", Y is 24 (011000) and R is 17
  // (010001): the first eight bits, 01100001, are "a", and the remaining 0001 is dropped, so the
  // result is that of "YQ==".
  const Case cases[] = {
      {"YWJj=", false, true, "abc"},     // padding after a whole group is ignored
      {"YWJj==", false, true, "abc"},
      {"YWJj===", false, false, ""},     // a third "="
      {"YQ=", false, false, ""},         // one "=" short
      {"YQ", false, false, ""},          // no padding
      {"YWI", false, false, ""},
      {"Y", false, false, ""},           // a single character is never a group
      {"YWI==", false, false, ""},       // one "=" too many
      {"YQ==YQ==", false, false, ""},    // data after padding
      {"YR==", false, true, "a"},        // unused low bits are ignored
      {"YWJ=", false, true, "ab"},
      {"YW\nJj", false, false, ""},
      {"YW Jj", false, false, ""},
      {"YW\nJj", true, true, "abc"},     // skipped when asked
      {" Y\tW*J j\r\n", true, true, "abc"},
      {"YQ\n=\n=\n", true, true, "a"},
      {"YQ=*=", true, true, "a"},
      {"YQ=\n=", false, false, ""},
      {"Y=Q=", false, false, ""},
      {"Y=Q=", true, false, ""},         // "=" is never skipped
      {"YQ==YQ==", true, false, ""},     // nor is data after it
      {"YWJj\xc3\xa9", false, false, ""},
      {"YWJj\xc3\xa9", true, true, "abc"},
      {"", true, true, ""},
      {"==", false, true, ""},           // padding alone closes an empty group
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" skip " << c.skip);
    // The leftover 9 tells an untouched output from a cleared one, which an empty vector could not
    // do.
    Bytes out = {9};
    EXPECT_EQ(DecodeBase64(std::string(c.text), out, c.skip), c.ok);
    // A failure leaves the output alone.
    EXPECT_EQ(out, c.ok ? B(c.bytes) : Bytes{9});
  }
}

TEST(Base64Test, CharacterTables) {
  struct Case {
    unsigned int value;
    char c;
  };
  // Both ends of each run of the alphabet, so that a wrong offset in one run shows.
  const Case cases[] = {{0, 'A'}, {25, 'Z'}, {26, 'a'}, {51, 'z'}, {52, '0'},
                        {61, '9'}, {62, '+'}, {63, '/'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(detail::GetBase64Char(c.value), c.c);
    // 99 is no six-bit value, so a call that returns true without storing anything fails the
    // comparison below.
    unsigned char value = 99;
    EXPECT_TRUE(detail::DecodeBase64Char(c.c, value));
    EXPECT_EQ(value, c.value);
  }
  EXPECT_EQ(detail::GetBase64Char(64), '\0');
  EXPECT_EQ(detail::GetBase64Char(255), '\0');
  // '@', '[', '`' and '{' are the ASCII neighbours of the letter ranges, and '\x80' is negative
  // where char is signed, so it cannot index a table as it is. '=' is refused here as well:
  // padding has to be recognised apart from the table.
  for (char c : {'=', '-', '_', ' ', '\n', '\0', '\x80', '@', '[', '`', '{'}) {
    unsigned char value = 99;
    EXPECT_FALSE(detail::DecodeBase64Char(c, value)) << int(c);
  }
  static_assert(!std::is_copy_constructible_v<Base64Encoder> &&
                !std::is_copy_assignable_v<Base64Encoder>);
  static_assert(!std::is_copy_constructible_v<Base64Decoder> &&
                !std::is_copy_assignable_v<Base64Decoder>);
}

TEST(Base64Test, AllByteValuesRoundTrip) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<unsigned char>(i));
  // The sizes 256, 255 and 254 leave 1, 0 and 2 bytes after the whole groups, which covers two, no
  // and one padding character.
  for (std::size_t n : {all.size(), all.size() - 1, all.size() - 2}) {
    const Bytes bytes(all.begin(), all.begin() + n);
    std::string text;
    EncodeBase64(bytes, text);
    // Rounds up to whole groups: 256 bytes give 258 / 3 * 4 = 344 characters, 255 and 254 bytes
    // both give 340.
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    Bytes back;
    ASSERT_TRUE(DecodeBase64(text, back, false));
    EXPECT_EQ(back, bytes);
  }
}

TEST(Base64Test, IncrementalEncodingMatchesOneCall) {
  const Bytes bytes = B("incremental!!");  // 13 bytes: four groups and one left
  std::string whole;
  EncodeBase64(bytes, whole);
  ASSERT_EQ(whole, "aW5jcmVtZW50YWwhIQ==");

  Base64Encoder encoder;
  // One byte per call makes the encoder carry incomplete groups from call to call. The final flag
  // goes with the last byte only, because it closes the group with padding.
  for (std::size_t i = 0; i < bytes.size(); ++i)
    encoder.Encode(&bytes[i], &bytes[i] + 1, i + 1 == bytes.size());
  std::string text;
  // The result says whether text is still queued, not whether the call succeeded, so false is what
  // a full retrieval gives.
  EXPECT_FALSE(encoder.RetrieveEncoded(text, false));
  EXPECT_EQ(text, whole);

  // Feeding nothing with the final flag closes the pending group.
  Base64Encoder late;
  late.Encode(bytes, false);
  // After 12 of the 13 bytes have formed whole groups, the last "!" is still pending; this call
  // turns it into "IQ==".
  late.Encode(nullptr, nullptr, true);
  late.RetrieveEncoded(text, false);
  EXPECT_EQ(text, whole);
}

TEST(Base64Test, IncrementalDecodingMatchesOneCall) {
  const std::string text = "aW5jcmVtZW50YWwhIQ==";
  // Chunks of one character up to all 20 put cuts at every position in a group, between the two
  // "=" included.
  for (std::size_t chunk = 1; chunk <= text.size(); ++chunk) {
    SCOPED_TRACE(chunk);
    Base64Decoder decoder(false);
    for (std::size_t at = 0; at < text.size(); at += chunk) {
      // Clamping handles a shorter last chunk, as with chunk 7, which ends at 7, 14 and 20. It
      // also makes the final flag true for the last chunk alone.
      const std::size_t end = std::min(text.size(), at + chunk);
      ASSERT_TRUE(decoder.Decode(text.data() + at, text.data() + end, end == text.size()));
    }
    Bytes out;
    EXPECT_FALSE(decoder.RetrieveDecoded(out, false));
    EXPECT_EQ(out, B("incremental!!"));
  }

  // The final step resets the padding: a second text may follow.
  Base64Decoder decoder(false);
  ASSERT_TRUE(decoder.Decode(std::string("YQ=="), true));
  // The "a" of the first text is still queued, so the single retrieval below returns both bytes.
  ASSERT_TRUE(decoder.Decode(std::string("Yg=="), true));
  Bytes out;
  decoder.RetrieveDecoded(out, false);
  EXPECT_EQ(out, B("ab"));
}

TEST(Base64Test, RetrievePartsOfTheQueue) {
  Base64Decoder decoder(false);
  ASSERT_TRUE(decoder.Decode(std::string("aGVsbG8="), true));  // "hello"
  Bytes out = {7};
  // Takes at most two bytes from the front of the queue; the last argument chooses appending
  // (true) or replacing (false). True is returned because "llo" remains.
  EXPECT_TRUE(decoder.RetrieveDecoded(out, 2, false));
  EXPECT_EQ(out, B("he"));
  EXPECT_TRUE(decoder.RetrieveDecoded(out, 0, true));  // moves nothing, keeps out
  EXPECT_EQ(out, B("he"));
  // Asking for more than is queued is no error: the three bytes left are appended to "he".
  EXPECT_FALSE(decoder.RetrieveDecoded(out, 10, true));
  EXPECT_EQ(out, B("hello"));
  EXPECT_FALSE(decoder.RetrieveDecoded(out, 0, false));  // empty queue, not appending: cleared
  EXPECT_TRUE(out.empty());

  Base64Encoder encoder;
  encoder.Encode(B("hello"), true);  // "aGVsbG8="
  std::string text = "x";
  EXPECT_TRUE(encoder.RetrieveEncoded(text, 3, true));
  EXPECT_EQ(text, "xaGV");
  std::wstring wide = L"y";
  // One queue can be drained into narrow and wide strings in turn; what follows "aGV" comes out as
  // wide characters.
  EXPECT_FALSE(encoder.RetrieveEncoded(wide, true));
  EXPECT_EQ(wide, L"ysbG8=");
  EXPECT_FALSE(encoder.RetrieveEncoded(wide, true));  // nothing queued: unchanged
  EXPECT_EQ(wide, L"ysbG8=");
  EXPECT_FALSE(encoder.RetrieveEncoded(wide, false));
  EXPECT_EQ(wide, L"");
}

TEST(Base64Test, RetrieveIntoStreams) {
  Base64Encoder encoder;
  encoder.Encode(B("hello"), true);
  std::wostringstream wide;
  EXPECT_TRUE(encoder.RetrieveEncoded(wide, 4));
  EXPECT_EQ(wide.str(), L"aGVs");

  // A stream that refuses output keeps the rest queued.
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  EXPECT_TRUE(encoder.RetrieveEncoded(broken));
  std::ostringstream narrow;
  EXPECT_FALSE(encoder.RetrieveEncoded(narrow));
  EXPECT_EQ(narrow.str(), "bG8=");
  EXPECT_FALSE(encoder.RetrieveEncoded(narrow));  // empty queue

  Base64Decoder decoder(false);
  // Decodes to the bytes 0x00 and 0xff, so the stream must receive a zero byte as data and not as
  // an end.
  ASSERT_TRUE(decoder.Decode(std::string("AP8="), true));
  std::ostringstream bytes;
  EXPECT_TRUE(decoder.RetrieveDecoded(bytes, 1));
  EXPECT_FALSE(decoder.RetrieveDecoded(bytes));
  EXPECT_EQ(bytes.str(), std::string("\x00\xff", 2));
}

TEST(Base64Test, WideTextOutsideTheLocaleRaises) {
  CommonFiles::testing::ScopedLocale c_locale("C");
  ASSERT_TRUE(c_locale.ok());
  Bytes out;
  // U+00E9 has no form in the "C" locale. Even with skipping on, the wide text raises the error,
  // while the narrow bytes C3 A9 in the table above are merely skipped.
  EXPECT_THROW(DecodeBase64(std::wstring(L"YWJj\u00e9"), out, true), Error);
}

}  // namespace
}  // namespace text
}  // namespace fabric
