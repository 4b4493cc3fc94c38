/*
 * Checks which bytes are escaped and which pass through. A table runs narrow text through both the
 * returning and the appending form; separate cases cover kept line feeds, single code points and
 * wide text, whose result depends on the locale in force.
 */
#include "common_files/control_escape.h"

#include <gtest/gtest.h>

#include <string>

#include "common_files/testing/hex.h"
#include "common_files/testing/locale.h"

namespace CommonFiles {
namespace {

// Hex sidesteps literal rules: "\x07a" would be read as the single character 0x7a, and a NUL would
// cut a C string short.
std::string Bytes(std::string_view hex) { return testing::FromHex<std::string>(hex); }

TEST(ControlEscapeTest, EscapesEveryControlCharacterAndNothingElse) {
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text", "report.pdf", "report.pdf"},
      {"line breaks and tab", "a\nb\rc\td", "a\\nb\\rc\\td"},
      {"a terminal's escape sequence", Bytes("1b5d323b6f776e65640761"), "\\x1b]2;owned\\x07a"},
      {"NUL and the last C0", Bytes("00411f"), "\\x00A\\x1f"},
      {"DEL", Bytes("417f"), "A\\x7f"},
      {"C1 in UTF-8: the single CSI", Bytes("c29b326a"), "\\u009b2j"},
      {"the first and last C1", Bytes("c280c29f"), "\\u0080\\u009f"},
      {"letters around C1 stay", Bytes("c3a9c2a0e282ac"), Bytes("c3a9c2a0e282ac")},
      {"a lead byte at the end", Bytes("41c2"), Bytes("41c2")},
      {"bytes of no character", Bytes("9bff80"), Bytes("9bff80")},
      {"backslashes stay single", "C:\\x1b", "C:\\x1b"},
      {"nothing", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ControlsEscaped(c.text), c.shown) << c.what;
    // A non-empty start shows that appending keeps what `out` already holds.
    std::string appended = "<";
    AppendControlsEscaped(c.text, appended);
    EXPECT_EQ(appended, "<" + c.shown) << c.what;
  }
}

TEST(ControlEscapeTest, ADocumentKeepsItsLines) {
  const std::string text = "[Area]\nName=\"a\x1b[2J\r\"\n";
  // Only line feeds are exempt; the carriage return is still escaped.
  EXPECT_EQ(ControlsEscapedButLines(text), "[Area]\nName=\"a\\x1b[2J\\r\"\n");
  std::string out;
  AppendControlsEscaped(text, out, true);
  EXPECT_EQ(out, ControlsEscapedButLines(text));
}

TEST(ControlEscapeTest, CodePointsOfWideText) {
  // ASSERT stops at the first mismatch instead of reporting up to a million.
  for (std::uint32_t c = 0; c < 0x110000; ++c)
    ASSERT_EQ(IsControlCharacter(c), c < 0x20 || (c >= 0x7F && c < 0xA0)) << c;
  std::string out;
  for (std::uint32_t c : {0x1bu, 0x7fu, 0x85u, 0x0au}) AppendControlEscape(c, out);
  EXPECT_EQ(out, "\\x1b\\x7f\\u0085\\n");
}

// Wide text reaches the person through the locale; C1 has its UTF-8 form
// there, and none in ASCII.
TEST(ControlEscapeTest, WideTextThroughTheLocale) {
  const std::wstring text = L"a\x1b[2J\x00e9\x0085";
  {
    testing::ScopedLocale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    // U+0085 becomes C2 85 and is escaped as a pair, while U+00E9 becomes C3 A9 and stays.
    EXPECT_EQ(ControlsEscaped(std::wstring_view(text)), "a\\x1b[2J\xc3\xa9\\u0085");
  }
  testing::ScopedLocale c("C");
  // Neither U+00E9 nor U+0085 can be encoded here, so each is already "?" when the escaping runs.
  EXPECT_EQ(ControlsEscaped(std::wstring_view(text)), "a\\x1b[2J??");
}

}  // namespace
}  // namespace CommonFiles
