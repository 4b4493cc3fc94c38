/*
 * Checks the two time formatters against tables of fixed times, and both constructors through the
 * getters. The tables cover negative and truncated zones, a time before 1970 and one too large for
 * the calendar, which must give the fallback text.
 */
#include "spoor/trace_record.h"

#include <climits>
#include <clocale>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/locale.h"
#include "spoor/platform.h"

namespace spoor {
namespace {

TEST(TraceRecordTest, FormatDateTime) {
  // "%x" and "%X" follow the process's time locale, so the expected texts hold only under "C"; the
  // test stops here if that locale cannot be set.
  CommonFiles::testing::ScopedLocale c_locale("C", LC_TIME);
  ASSERT_TRUE(c_locale.ok());
  struct Case {
    long seconds;
    short zone;  // minutes west
    const char* expected;
  };
  const Case cases[] = {
      {0, -180, "01/01/70 00:00:00 GMT +03:00"},
      {0, 300, "01/01/70 00:00:00 GMT -05:00"},
      {0, 0, "01/01/70 00:00:00 GMT +00:00"},
      {0, -30, "01/01/70 00:00:00 GMT +00:00"},  // whole hours, truncated
      {0, 90, "01/01/70 00:00:00 GMT -01:00"},
      {0, -720, "01/01/70 00:00:00 GMT +12:00"},
      {1305191584, -60, "05/12/11 09:13:04 GMT +01:00"},
      {LONG_MAX, 0, "00/00/0000 00:00:00 GMT +00:00"},  // no calendar year holds it
  };
  for (const Case& c : cases)
    EXPECT_EQ(TraceRecord::FormatDateTime(c.seconds, c.zone), c.expected)
        << c.seconds << " " << c.zone;
}

TEST(TraceRecordTest, FormatTime) {
  struct Case {
    long seconds;
    unsigned short milliseconds;
    const char* expected;
  };
  // 1305191584 is 33184 seconds into its UTC day, which is 9 h 13 min 4 s. A second count of -1
  // falls on the last second of the day before the epoch.
  const Case cases[] = {
      {3661, 7, "01:01:01.007"},
      {0, 0, "00:00:00.000"},
      {86399, 999, "23:59:59.999"},
      {1305191584, 40, "09:13:04.040"},
      {-1, 0, "23:59:59.000"},
      {LONG_MAX, 5, "00:00:00.005"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TraceRecord::FormatTime(c.seconds, c.milliseconds), c.expected) << c.seconds;
}

TEST(TraceRecordTest, ConstructorTakesTheTimeNow) {
  // Two readings bracket the constructor's own, so its timestamp can be checked without knowing
  // the exact time. The zone compared below is the one from the second reading.
  long before = 0, after = 0;
  unsigned short ms = 0;
  short zone = 0;
  GetSystemTime(before, ms, zone);
  TraceRecord record("cat", "text", TraceLevel::Error, 100, 200);
  GetSystemTime(after, ms, zone);
  EXPECT_EQ(record.Subsystem(), "cat");
  EXPECT_EQ(record.Message(), "text");
  EXPECT_EQ(record.Level(), TraceLevel::Error);
  EXPECT_EQ(record.ProcessId(), 100u);
  EXPECT_EQ(record.ThreadId(), 200u);
  EXPECT_GE(record.Timestamp(), before);
  EXPECT_LE(record.Timestamp(), after);
  EXPECT_LT(record.Millisec(), 1000);
  EXPECT_EQ(record.Zone(), zone);

  // The numeric arguments all differ, so two of them stored in each other's place would fail a
  // check.
  TraceRecord given("c", "t", TraceLevel::Debug, 5, 1, 2, 3, 4, -60);
  EXPECT_EQ(given.Clock(), 5);
  EXPECT_EQ(given.ProcessId(), 1u);
  EXPECT_EQ(given.ThreadId(), 2u);
  EXPECT_EQ(given.Timestamp(), 3);
  EXPECT_EQ(given.Millisec(), 4);
  EXPECT_EQ(given.Zone(), -60);
}

}  // namespace
}  // namespace spoor
