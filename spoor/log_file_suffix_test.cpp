/*
 * Checks the exact suffix text under a fixed time zone, then that a suffix made from the current
 * time has the same shape.
 */
#include "spoor/log_file_suffix.h"

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/time_zone.h"

namespace spoor {
namespace {

using CommonFiles::testing::ScopedTimeZone;

TEST(LogFileSuffixTest, LocalTimeMillisecondsAndNumber) {
  // 1305208984 is 14:03:04 UTC, so the expected hour 09 depends on this zone being in force while
  // the suffixes are made.
  ScopedTimeZone zone("EST5");
  const long local_0903 = 1305208984;  // 2011-05-12 09:03:04 at five hours west
  struct Case {
    unsigned long number;
    unsigned short milliseconds;
    const char* expected;
  };
  const Case cases[] = {
      {1234, 56, "_20110512_09030456_1234.log"},  // no leading zeros on the milliseconds
      {1234, 0, "_20110512_0903040_1234.log"},
      {7, 999, "_20110512_090304999_7.log"},
      {4294967296ul, 5, "_20110512_0903045_4294967296.log"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MakeLogFileSuffix(c.number, local_0903, c.milliseconds), c.expected);
}

TEST(LogFileSuffixTest, NowHasTheShape) {
  // One to three digits, as the milliseconds are not padded.
  EXPECT_TRUE(std::regex_match(MakeLogFileSuffix(77),
                               std::regex("_[0-9]{8}_[0-9]{6}[0-9]{1,3}_77\\.log")));
}

}  // namespace
}  // namespace spoor
