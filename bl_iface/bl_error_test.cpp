/*
 * Tests how outcomes and transport failures become BLIface::Proxy errors. Raised() turns the
 * exception of CheckOutcome into a value, so the tests can inspect its reason, text and place;
 * GuardedSend does the same for Guarded with a short string.
 */
#include "bl_iface/bl_error.h"

#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Loom/protocol/error.h"
#include "common_files/testing/locale.h"
#include "common_files/transport/error.h"
#include "libnet/error.h"

namespace BLIface::Proxy {
namespace {

using Protocol::ErrorType;

// The error `outcome` raises, or none.
std::optional<Error> Raised(const Settings::CommandError& outcome) {
  // The error is copied out of the handler, so it stays usable after the exception object is
  // destroyed.
  try {
    CheckOutcome(outcome, BLIFACE_RAISE_SITE(TaskManagerSubsystem));
  } catch (const Error& e) {
    return e;
  }
  return std::nullopt;
}

TEST(BLErrorTest, OutcomeRule) {
  struct Case {
    // A plain int, so the table can also hold values without an enumerator, such as 0, 11 and -1.
    int type;
    // Empty means that CheckOutcome must return without throwing.
    std::optional<ErrorReason::Type> reason;
  } const cases[] = {
      {1, std::nullopt},
      {2, ErrorReason::OperationFailed},
      {3, ErrorReason::OperationNotAllowed},  // 3 and 4 swap
      {4, ErrorReason::InvalidTaskId},
      {5, ErrorReason::TaskAlreadyStarted},
      {6, ErrorReason::TaskNotStarted},
      {7, ErrorReason::Unknown},
      {8, ErrorReason::InvalidSettings},
      {9, ErrorReason::TaskNameExists},
      {10, ErrorReason::AVSNotReady},
      {0, ErrorReason::Unknown},
      {11, ErrorReason::Unknown},
      {-1, ErrorReason::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto error =
        Raised(Settings::CommandError(static_cast<ErrorType::Type>(c.type), 17, L"said so"));
    // Fatal, since `c.reason` is dereferenced below once `error` is known to be set.
    ASSERT_EQ(error.has_value(), c.reason.has_value());
    if (!error) continue;
    EXPECT_EQ(error->Reason(), *c.reason);
    EXPECT_STREQ(error->Description(), "said so");
  }
}

TEST(BLErrorTest, PlaceOfTheRaise) {
  const auto error = Raised(Settings::CommandError(ErrorType::OperationFailed, L""));
  ASSERT_TRUE(error);
  EXPECT_STREQ(error->Description(), "");
  // This is __LINE__ of the BLIFACE_RAISE_SITE call in Raised, counted from the top of the file;
  // adding or removing a line above that call changes it.
  EXPECT_EQ(error->Line(), 22);  // where Raised takes its raise site
  EXPECT_NE(std::string(error->File()).find("bl_error_test.cpp"), std::string::npos);
  // The name comes from __PRETTY_FUNCTION__, which holds the whole signature, hence a search and
  // not a comparison.
  EXPECT_NE(std::string(error->Function()).find("Raised"), std::string::npos);
  EXPECT_LE(error->Backtrace().size(), 20u);
  EXPECT_FALSE(error->Backtrace().empty());
  EXPECT_NE(std::string(error->what()).find("Exception() "), std::string::npos);
}

TEST(BLErrorTest, MessageTheLocaleCannotHoldBecomesQuestionMarks) {
  // Must stay in scope while Raised runs, because the message is converted inside CheckOutcome
  // under the current locale.
  CommonFiles::testing::ScopedLocale c_locale("C");
  ASSERT_TRUE(c_locale.ok());
  const auto error = Raised(Settings::CommandError(ErrorType::InvalidSettings, L"bad \u00e9t\u00e9"));
  ASSERT_TRUE(error);
  // One question mark for each character that does not fit: both accented letters are replaced,
  // the "t" between them survives.
  EXPECT_STREQ(error->Description(), "bad ?t?");
}

// Transport and protocol failures become NetworkError with no text; other
// exceptions pass unchanged.
TEST(BLErrorTest, GuardedSend) {
  const auto site = BLIFACE_RAISE_SITE(SettingsManagerSubsystem);
  // Sums up a run as text: "1:" is NetworkError (1) with an empty description, "passed:" marks an
  // exception that came through unchanged, "none" a normal return.
  const auto reason_of = [&](auto throwing) -> std::string {
    try {
      Guarded(site, throwing);
    } catch (const Error& e) {
      return std::to_string(e.Reason()) + ":" + e.Description();
    } catch (const std::exception& e) {
      return std::string("passed:") + e.what();
    }
    return "none";
  };
  EXPECT_EQ(reason_of([] { throw Net::Error("Recv() error : Connection reset", 104); }), "1:");
  EXPECT_EQ(reason_of([] { throw Loom::protocol::Error(Loom::protocol::Error::IdMismatch, "x"); }),
            "1:");
  EXPECT_EQ(reason_of([] { throw CommonFiles::Transport::Error("gone"); }), "1:");
  EXPECT_EQ(reason_of([] { throw std::runtime_error("decode"); }), "passed:decode");
  EXPECT_EQ(reason_of([] {}), "none");
}

}  // namespace
}  // namespace BLIface::Proxy
