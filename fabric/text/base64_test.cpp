#include "fabric/text/base64.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fabric {
namespace text {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(Base64Test, EncodesWithPadding) {
  struct Case {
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

    Bytes decoded = {1, 2};
    EXPECT_TRUE(DecodeBase64(std::string(c.text), decoded));
    EXPECT_EQ(decoded, B(c.bytes));  }
}

TEST(Base64Test, DecodingAcceptsOnlyWhatItShould) {
  struct Case {
    const char* text;
    bool ok;
    std::string bytes;
  };
  const Case cases[] = {
      {"YWJj=", true, "abc"},     // padding after a whole group is ignored
      {"YWJj==", true, "abc"},
      {"YWJj===", false, ""},     // a third "="
      {"YQ=", false, ""},         // one "=" short
      {"YQ", false, ""},          // no padding
      {"YWI", false, ""},
      {"Y", false, ""},           // a single character is never a group
      {"YWI==", false, ""},       // one "=" too many
      {"YQ==YQ==", false, ""},    // data after padding
      {"Y=Q=", false, ""},
      {"YR==", true, "a"},        // unused low bits are ignored
      {"YWJ=", true, "ab"},
      {"YW\nJj", false, ""},      // nothing outside the alphabet is skipped
      {"YW Jj", false, ""},
      {"YQ=\n=", false, ""},
      {"YWJj\xc3\xa9", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    Bytes out = {9};
    EXPECT_EQ(DecodeBase64(std::string(c.text), out), c.ok);
    // A failure leaves the output alone.
    EXPECT_EQ(out, c.ok ? B(c.bytes) : Bytes{9});
  }
}

TEST(Base64Test, AllByteValuesRoundTrip) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<unsigned char>(i));
  for (std::size_t n : {all.size(), all.size() - 1, all.size() - 2}) {
    const Bytes bytes(all.begin(), all.begin() + n);
    std::string text;
    EncodeBase64(bytes, text);
    EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
    Bytes back;
    ASSERT_TRUE(DecodeBase64(text, back));
    EXPECT_EQ(back, bytes);
  }
}

}  // namespace
}  // namespace text
}  // namespace fabric
