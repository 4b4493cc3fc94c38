/*
 * Pins the exact texts of the settings findings and how findings are collected, copied and asked
 * for their text. A table pairs ready-built findings with the whole text expected, and one loop
 * asks each of them twice, so the first formatting and the repeated call are both compared.
 * Separate tests cover the context that holds the findings, a finding whose own text can't be
 * formed, and copies taken before and after the first what() call. Because texts are compared
 * whole, rewording a message means changing its row here too.
 */
#include "settings/pondix/settings/validation_errors.h"

#include <string>

#include <gtest/gtest.h>

namespace Vigil::Validation {
namespace {

using Verdict = Loom::Settings::VerdictType;

// One finding goes into both lists. The sizes are read only after the last add, so two errors and
// one warning show that neither list feeds the other.
TEST(ValidationContext, KeepsErrorsAndWarningsApartInInsertionOrder) {
  ValidationContext c;
  EXPECT_TRUE(c.GetErrors().empty());
  EXPECT_TRUE(c.GetWarnings().empty());
  auto first = std::make_shared<EmptySetting>("A");
  c.AddError(first);
  c.AddError(std::make_shared<EmptySetting>("B"));
  c.AddWarning(first);
  // ASSERT stops the test on a wrong size, since the next line indexes the list and would read
  // past its end.
  ASSERT_EQ(c.GetErrors().size(), 2u);
  // Compares pointers, not texts: the context must hand back the very object that was added.
  EXPECT_EQ(c.GetErrors()[0], first);
  ASSERT_EQ(c.GetWarnings().size(), 1u);
}

// The finding is held by its base class, so what() is reached through the virtual call, as it is
// for code that walks a context. The name serves only to label a failure.
struct MessageCase {
  const char* name;
  std::shared_ptr<ValidationError> error;
  std::string text;
};

TEST(ValidationError, MessagesAreTheProductsTexts) {
  // Sits exactly on the length that is still quoted whole. With one more byte, 101 in all, the
  // text shows these 100 followed by "...".
  const std::string b100(100, 'b');
  // Positions are given from zero and printed from one: 0 reads "#1" and 4 reads "#5". The casts
  // feed numbers beyond the usual enumerators to fix the fallbacks: reason 6 reads "Unknown", area
  // type 5 reads ExcludedFromScanScope, and action type 3 gives the prefix "XXX". That last row
  // also shows that a verdict is printed only for ByVerdict, as Malware is passed but doesn't
  // appear.
  const MessageCase cases[] = {
      {"area absent", std::make_shared<ScanAreaAbsent>(),
       "Incorrect settings, there must be at least one ScanScope section"},
      {"schedule", std::make_shared<ScheduleError>(), "Schedule validation error"},
      {"base reload", std::make_shared<InvalidBaseReloadUpdateSchedule>(),
       "Incorrect schedule: Update start rule must not be of Base Reload type"},
      {"oas schedule", std::make_shared<InvalidOasSchedule>(),
       "Incorrect schedule: OAS start rule could be of PS or Manual type only"},
      {"unset", std::make_shared<SchedulePropertyUnset>("RuleType"),
       "Incorrect schedule, property RuleType"},
      {"time reason", std::make_shared<InvalidScheduleTime>(InvalidScheduleTime::DayOutOfRange),
       "Incorrect schedule time. Reason: the day value is not in the range (1-31)."},
      {"time unknown reason",
       std::make_shared<InvalidScheduleTime>(static_cast<InvalidScheduleTime::ErrorReason>(6)),
       "Incorrect schedule time. Reason: Unknown."},
      {"move folder", std::make_shared<InvalidRotateMoveFolder>(),
       "Incorrect settings, pathes of RotateMoveFolder and EventStorageFolder settings have to "
       "be on the same device."},
      {"recipients index 0", std::make_shared<InvalidNotifierRecipients>(0),
       "Incorrect settings, SmtpNotifies setting #1 has empty recipient list"},
      {"readonly", std::make_shared<TryModifyReadOnlyProperty>("StartWithUser"),
       "Incorrect settings, property StartWithUser is readonly"},
      {"empty path", std::make_shared<InvalidPath>("TempFolder", ""),
       "Incorrect Settings, property TempFolder has invalid empty path"},
      {"path", std::make_shared<InvalidPath>("TempFolder", "/x y"),
       "Incorrect Settings, property TempFolder has invalid path '/x y'"},
      {"group", std::make_shared<InvalidGroupName>("g%1%"),
       "Incorrect settings, group name 'g%1%' doesn't exists"},
      {"user", std::make_shared<InvalidUserName>("u"),
       "Incorrect settings, user name 'u' doesn't exists"},
      {"mask",
       std::make_shared<ScanScopeInvalidMask>(
           ScanScopeInvalidMask::Location(ScanScopeInvalidMask::Location::ScanScope, 0, "AreaMask")),
       "Incorrect settings, regex mask is invalid (ScanScope #1, property AreaMask)"},
      {"area empty path",
       std::make_shared<InvalidScanAreaPath>(
           InvalidScanAreaPath::Location(InvalidScanAreaPath::Location::ExcludedFromScanScope, 2),
           ""),
       "Incorrect Settings, empty path (ExcludedFromScanScope #3)"},
      {"area path",
       std::make_shared<InvalidScanAreaPath>(
           InvalidScanAreaPath::Location(InvalidScanAreaPath::Location::ScanScope, 0), "/n"),
       "Incorrect Settings, path '/n' doesn't exists (ScanScope #1)"},
      {"area desc of type 5",
       std::make_shared<InvalidAreaDesc>(
           InvalidAreaDesc::Location(static_cast<InvalidAreaDesc::Location::Type>(5), 0)),
       "Incorrect settings, multiline AreaDesc is invalid (ExcludedFromScanScope #1)"},
      {"duplicating",
       std::make_shared<DuplicatingActions>(
           InvalidAction::Location(1, InvalidAction::Location::ByVerdict, Verdict::Malware)),
       "Incorrect settings, FirstAction is equal to SecondAction (ScanScope #2, verdict Malware)"},
      {"after skip",
       std::make_shared<SecondActionAfterSkip>(
           InvalidAction::Location(0, InvalidAction::Location::Infected, Verdict::Undefined)),
       "Incorrect settings, InfectedFirstAction is Skip, but InfectedSecondAction isn't Skip "
       "(ScanScope #1)"},
      {"after remove",
       std::make_shared<InvalidActionAfterRemove>(
           InvalidAction::Location(0, InvalidAction::Location::Suspicious, Verdict::Undefined)),
       "Incorrect settings, SuspiciousSecondAction must not be Quarantine if "
       "SuspiciousFirstAction is Remove (ScanScope #1)"},
      {"after recommended, type 3",
       std::make_shared<QuarantineAfterRecommended>(InvalidAction::Location(
           0, static_cast<InvalidAction::Location::Type>(3), Verdict::Malware)),
       "Incorrect settings, XXXSecondAction mustn't be Quarantine if XXXFirstAction is "
       "Recommended (ScanScope #1)"},
      {"second recommended",
       std::make_shared<InvalidSecondActionRecommended>(
           InvalidAction::Location(4, InvalidAction::Location::Infected, Verdict::Undefined)),
       "Incorrect settings, InfectedSecondAction mustn't be Recommended (ScanScope #5)"},
      {"100 bytes whole", std::make_shared<StringTooLong>(b100, 4096),
       "Incorrect settings, string is too long: '" + b100 + "'. Max. allowed size is 4096."},
      {"101 bytes cut", std::make_shared<StringTooLong>(b100 + "c", 4096),
       "Incorrect settings, string is too long: '" + b100 + "...'. Max. allowed size is 4096."},
      {"empty setting", std::make_shared<EmptySetting>("AreaMask"),
       "Incorrect settings, AreaMask is empty."},
      {"url", std::make_shared<InvalidUrlSetting>("CommonSettings:ProxyServer"),
       "Incorrect settings, URL setting has invalid characters (at CommonSettings:ProxyServer)"},
  };
  for (const auto& c : cases) {
    // The rows share the same two checks, so without this label a failure would not tell which row
    // it came from.
    SCOPED_TRACE(c.name);
    // One side is a std::string, so the characters are compared and not the two addresses.
    EXPECT_EQ(c.error->what(), c.text);
    EXPECT_EQ(c.error->what(), c.text) << "second call, from the cache";
  }
}

// Verdict number 7 has no name to print, so what() falls back to the general text instead of
// throwing. The second call makes sure that the failed first attempt leaves no empty or partial
// text behind.
TEST(ValidationError, AVerdictWithoutANameGivesTheGeneralTextOnEveryCall) {
  const DuplicatingActions e(InvalidAction::Location(
      0, InvalidAction::Location::ByVerdict, static_cast<Verdict::Type>(7)));
  EXPECT_STREQ(e.what(), "Settings validation error");
  EXPECT_STREQ(e.what(), "Settings validation error");
}

TEST(ValidationError, CopiesCarryTheValuesAndTheCache) {
  const InvalidPath original("QuarantineFolder", "/q");
  // Taken before the original has been asked for its text, so this copy must form the message from
  // its own copied values.
  const InvalidPath before(original);
  const std::string text = original.what();
  // Taken after the original has formed its text, which is the other state a copy can start from.
  // Moving this line above the what() call would make both copies test the same thing.
  const InvalidPath after(original);
  EXPECT_EQ(before.what(), text);
  EXPECT_EQ(after.what(), text);
  EXPECT_EQ(after.Field(), "QuarantineFolder");
  EXPECT_EQ(after.Path(), "/q");
}

}  // namespace
}  // namespace Vigil::Validation
