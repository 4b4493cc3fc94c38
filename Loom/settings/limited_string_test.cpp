/*
 * Checks how LimitedString<wchar_t> refuses text longer than its maximum: it throws with a message
 * that quotes the text, cut short or masked, and keeps the old value. The tests go through
 * LengthError, which turns an assignment into a string so that success and failure compare alike.
 * The fixture runs them in a UTF-8 locale, because the wide text is quoted as bytes and the cut is
 * counted in bytes.
 */
#include "Loom/settings/limited_string.h"

#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "fabric/serialization/adapters.h"

namespace Loom::Settings {
namespace {

using Text = LimitedString<wchar_t>;

// Takes the text by reference so that the caller can look at its value after a refused assignment.
std::string LengthError(Text& text, const std::wstring& value) {
  try {
    text = value;
  } catch (const CommonFiles::Exception& e) {
    return e.Description();
  }
  return "accepted";
}

using LimitedStringTest = CommonFiles::testing::Utf8LocaleTest;

TEST_F(LimitedStringTest, LongTextIsCutInTheMessage) {
  Text text(4096, L"old");
  EXPECT_EQ(LengthError(text, std::wstring(4096, L'x')), "accepted");
  text = L"old";

  std::wstring long_text;
  // The running alphabet ties the expected quote to its position: the first 79 letters, not just
  // any 79.
  for (int i = 0; i < 4097; ++i) long_text += static_cast<wchar_t>(L'a' + i % 26);
  const std::string expected = "String is too long: '" +
                               std::string(long_text.begin(), long_text.begin() + 79) +
                               "...'. Max. allowed size is 4096.";
  EXPECT_EQ(LengthError(text, long_text), expected);
  EXPECT_EQ(text.GetValue(), L"old");
}

TEST_F(LimitedStringTest, CutCountsTheWholeMessage) {
  // The 21-byte prefix plus 79 bytes of text make exactly 100: no cut yet.
  struct Case {
    std::wstring value;
    std::string quoted;
  };
  const Case cases[] = {
      {L"abcd", "abcd"},
      {std::wstring(79, L'y'), std::string(79, 'y')},
      {std::wstring(80, L'y'), std::string(79, 'y') + "..."},
      // Two bytes per character: the cut falls inside the 40th one.
      {std::wstring(50, L'\u00e9'), [] {
         // 39 characters make 78 bytes and the lead byte of the 40th makes 79, so the quote ends
         // in half a character.
         std::string s;
         for (int i = 0; i < 39; ++i) s += "\xc3\xa9";
         return s + "\xc3" + "...";
       }()},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value.size());
    Text text(3, L"");
    EXPECT_EQ(LengthError(text, k.value),
              "String is too long: '" + k.quoted + "'. Max. allowed size is 3.");
  }
}

TEST_F(LimitedStringTest, UnencodableTextStillGivesTheLengthError) {
  CommonFiles::testing::ScopedLocale c_locale("C");
  ASSERT_TRUE(c_locale.ok());
  Text text(1, L"");
  // The literal is split because a question mark pair followed by an apostrophe is a trigraph in
  // older C++ standards.
  EXPECT_EQ(LengthError(text, L"\u00e9\u00e9"),
            "String is too long: '?" "?'. Max. allowed size is 1.");
}

TEST_F(LimitedStringTest, ConstructionChecksAndCopiesCarryTheMaximum) {
  EXPECT_THROW(Text(2, L"abc"), CommonFiles::Exception);
  EXPECT_NO_THROW(Text(3, L"abc"));
  // A default-constructed text has maximum 0, so it accepts the empty string and nothing longer.
  Text empty;
  EXPECT_EQ(LengthError(empty, L""), "accepted");
  EXPECT_EQ(LengthError(empty, L"a"), "String is too long: 'a'. Max. allowed size is 0.");

  Text target(1, L"");
  target = Text(10, L"0123456789");  // whole-object assignment: no check, maximum too
  EXPECT_EQ(target.GetMaxSize(), 10u);
  // Ten characters fit because the maximum of 10 came over with the assignment; the target began
  // with 1.
  EXPECT_EQ(LengthError(target, L"abcdefghij"), "accepted");

  EXPECT_EQ(Text(5, L"same"), Text(50, L"same"));  // texts only
  EXPECT_FALSE(Text(5, L"same") == Text(5, L"Same"));
  static_assert(fabric::Serialization::CheckedValue<Text>);
}

TEST_F(LimitedStringTest, MaskedTextNeverShowsInItsError) {
  const std::wstring secret(65, L's');
  Text password(64, L"old", TextDisclosure::Masked);
  EXPECT_EQ(LengthError(password, secret), "String is too long: '***'. Max. allowed size is 64.");
  EXPECT_EQ(password.GetValue(), L"old");

  // Masking travels with the object, as its maximum does.
  Text copy(1, L"");
  copy = password;
  EXPECT_TRUE(copy.IsMasked());
  EXPECT_EQ(LengthError(copy, secret), "String is too long: '***'. Max. allowed size is 64.");
  try {
    // Seven characters against a maximum of 3: the constructor has to mask as well, and in what(),
    // not just in Description().
    Text(3, L"hunter2", TextDisclosure::Masked);
    ADD_FAILURE() << "accepted";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Text(64, L"a", TextDisclosure::Masked), Text(64, L"a"));  // texts only
}

}  // namespace
}  // namespace Loom::Settings
