/*
 * Compares what the exceptions report with exact texts, so even a changed space in a message fails
 * here. Positions and frames are checked through a real CF_THROW, the other cases by constructing
 * the objects directly. Where a constructor takes its number from errno, the test sets errno just
 * before it.
 */
#include "common_files/exception.h"

#include <cerrno>
#include <cstring>
#include <regex>

#include <gtest/gtest.h>

namespace CommonFiles {
namespace {

TEST(ExceptionTest, ShortConstructorLeavesPositionEmpty) {
  Exception e("boom");
  // Three spaces follow "boom": two after the description and one before "at", with the empty
  // function name between them.
  EXPECT_STREQ(e.what(), "Exception() boom   at :0 Backtrace: ");
  EXPECT_STREQ(e.Description(), "boom");
  EXPECT_EQ(e.Line(), 0);
}

TEST(ExceptionTest, ThrowConventionRecordsFunctionFileLineAndFrames) {
  int expected_line = 0;
  try {
    // The throw must stay on the very next line, because the macro records the line where it is
    // used.
    expected_line = __LINE__ + 1;
    CF_THROW(Exception, std::string("bad thing"));
  } catch (const Exception& e) {
    // __FILE__ is the path as given to the compiler, so this holds when the build names the source
    // relative to the top of the tree.
    EXPECT_STREQ(e.File(), "common_files/exception_test.cpp");
    EXPECT_EQ(e.Line(), expected_line);
    // GoogleTest compiles the test into a method called TestBody, which the recorded signature
    // contains.
    EXPECT_NE(std::string(e.Function()).find("TestBody"), std::string::npos);
    EXPECT_FALSE(e.Backtrace().empty());
    EXPECT_LE(e.Backtrace().size(), 20u);
    const std::string what = e.what();
    const std::string head = "Exception() bad thing  " + std::string(e.Function()) +
                             " at common_files/exception_test.cpp:" +
                             std::to_string(expected_line) + " Backtrace: ";
    // Stops the test on a mismatch, so the substr below cannot start past the end of a shorter
    // text.
    ASSERT_EQ(what.substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_match(what.substr(head.size()), std::regex("(\\[0x[0-9a-f]+\\] )+")))
        << what;
  }
}

TEST(ExceptionTest, SystemExceptionAppendsErrnoTextAndNumber) {
  SystemException e("open failed", EACCES);
  EXPECT_EQ(std::string(e.Description()),
            std::string("open failed:") + std::strerror(EACCES) + ":13");
  EXPECT_EQ(e.ErrorNumber(), EACCES);

  // Zero gets no special treatment: its text and number are appended as well.
  SystemException zero("nothing", 0);
  EXPECT_EQ(std::string(zero.Description()), std::string("nothing:") + std::strerror(0) + ":0");

  errno = ENOENT;
  SystemException from_errno("stat", "f", "file.cpp", 3, {});
  EXPECT_EQ(from_errno.ErrorNumber(), ENOENT);
}

// The system's own texts, whole, and one for a number it does not know.
TEST(ErrnoTextTest, SystemTexts) {
  // The literal texts are those of the C library in its default locale. The last row is the lowest
  // int, written as a difference because 2147483648 does not fit an int.
  const struct {
    int error;
    const char* text;
  } cases[] = {{EPIPE, "Broken pipe"},
               {ENOENT, "No such file or directory"},
               {ENOTDIR, "Not a directory"},
               {EOVERFLOW, "Value too large for defined data type"},
               {123456, "Unknown error 123456"},
               {-2147483647 - 1, "Unknown error -2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(Util::GetErrnoMsg(c.error), c.text) << c.error;
}

TEST(ExceptionTest, IpcExceptionReasons) {
  // A description in first place selects the constructor with an explicit number, which leaves the
  // reason at CallFailed; a reason in first place selects the one that reads errno.
  Ipc::Exception failed("pthread_join", ESRCH, "f", "x.cpp", 1, {});
  EXPECT_EQ(failed.Reason(), Ipc::ExceptionReason::CallFailed);
  EXPECT_EQ(failed.ErrorNumber(), ESRCH);
  errno = EAGAIN;
  Ipc::Exception timeout(Ipc::ExceptionReason::Timeout, "read", "f", "x.cpp", 1, {});
  EXPECT_EQ(timeout.Reason(), Ipc::ExceptionReason::Timeout);
  EXPECT_EQ(timeout.ErrorNumber(), EAGAIN);
}

TEST(EnumErrorTest, Texts) {
  // The pointer leads into the temporary, which lives until the comparison is done.
  EXPECT_STREQ(Util::ItemToStringEnumError(-1, "TraceLevel").what(),
               "Cannot find description for -1 in enum TraceLevel");
  EXPECT_STREQ(Util::ItemToStringEnumError(42, "DangerLevel").what(),
               "Cannot find description for 42 in enum DangerLevel");
  EXPECT_STREQ(Util::StringToItemEnumError("", "TraceDestination").what(),
               "Cannot find value for string '' in enum TraceDestination");
  Util::StringToItemEnumError e("Dayly", "Month");
  EXPECT_EQ(e.GetItemName(), "Dayly");
  EXPECT_EQ(e.GetEnumName(), "Month");
  // Both are reachable as std::exception through the virtual base.
  const std::exception& as_std = e;
  EXPECT_STREQ(as_std.what(), "Cannot find value for string 'Dayly' in enum Month");
}

}  // namespace
}  // namespace CommonFiles
