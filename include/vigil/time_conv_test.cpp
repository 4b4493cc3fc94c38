#include "include/vigil/time_conv.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/time_zone.h"

namespace Vigil {
namespace {

// Every conversion is in local time: each case fixes the zone (UTC unless it
// says otherwise) and puts the machine's back afterwards.
class TimeConvTest : public ::testing::Test {
 protected:
  void SetZone(const char* zone) { zone_.Set(zone); }

  // 2011-03-05 07:08:09 UTC.
  static constexpr time_t kBase = 1299308889;

 private:
  CommonFiles::testing::ScopedTimeZone zone_{"UTC"};
};

std::string DescriptionOf(const std::string& text, bool end_of_day = false) {
  try {
    StrToTime(text, 0, end_of_day);
  } catch (const CommonFiles::Exception& e) {
    return e.Description();
  }
  return "(no exception)";
}

TEST_F(TimeConvTest, TimeToText) {
  EXPECT_EQ(TimeToStr(kBase, false), "2011-03-05 07:08:09");
  EXPECT_EQ(TimeToStr(kBase, true), "2011-03-05");
  EXPECT_EQ(TimeToStr(0, false), "1970-01-01 00:00:00");
  // The year as "%d", every other field as "%02d".
  EXPECT_EQ(TimeToStr(-30610224002, false), "999-12-31 23:59:58");
  EXPECT_EQ(TimeToStr(253402300800, false), "10000-01-01 00:00:00");
  EXPECT_EQ(TimeToStr(253402300800, true), "10000-01-01");
  SetZone("UTC-3");  // three hours east
  EXPECT_EQ(TimeToStr(kBase, false), "2011-03-05 10:08:09");
}

TEST_F(TimeConvTest, TextToTime) {
  struct Case {
    const char* text;
    bool end_of_day;
    const char* local;
  };
  const Case cases[] = {
      {"2011-05-01 7:05:09", false, "2011-05-01 07:05:09"},
      {"2011-05-01 07:05", false, "2011-05-01 07:05:00"},
      {" \t2011/5.1 \t 10:00\t ", false, "2011-05-01 10:00:00"},  // mixed separators
      {"2012-02-29", false, "2012-02-29 00:00:00"},
      {"2000-02-29", false, "2000-02-29 00:00:00"},
      {"2011.12.31", true, "2011-12-31 23:59:59"},
      {"2011-05-01 10:00", true, "2011-05-01 10:00:00"},  // a given time wins
      // A time alone falls on the local date of the base time.
      {"12:34", false, "2011-03-05 12:34:00"},
      {" 0:0:7 ", true, "2011-03-05 00:00:07"},
      {"23:59:59", false, "2011-03-05 23:59:59"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TimeToStr(StrToTime(c.text, kBase, c.end_of_day), false), c.local);
  }
  EXPECT_EQ(StrToTime("2011-03-05 07:08:09", 0), kBase);
  EXPECT_EQ(StrToTime("", kBase), kBase);
  EXPECT_EQ(StrToTime("", kBase, true), kBase);
}

TEST_F(TimeConvTest, LocalZoneAndDaylightSaving) {
  SetZone("UTC-3");
  EXPECT_EQ(StrToTime("2011-03-05 07:08:09", 0), kBase - 3 * 3600);
  // Central European rules: summer time is found by mktime itself.
  SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  EXPECT_EQ(StrToTime("2011-07-01 12:00", 0), 1309514400);  // 10:00 UTC
  EXPECT_EQ(StrToTime("2011-01-01 12:00", 0), 1293879600);  // 11:00 UTC
}

TEST_F(TimeConvTest, RefusedTexts) {
  struct Case {
    const char* text;
    const char* description;
  };
  const Case cases[] = {
      {"2011-02-29", "Invalid day value (nonleap year): 29"},
      {"2100-02-29", "Invalid day value (nonleap year): 29"},
      {"2011-04-31", "Invalid day value: 31"},
      {"2012-02-30", "Invalid day value: 30"},
      {"2011-04-00", "Invalid day value: 00"},
      {"1969-12-31", "Invalid year value: 1969, please specify value greater or equal 1970"},
      {"0000.01.01", "Invalid year value: 0000, please specify value greater or equal 1970"},
      {"2011-13-01", "Invalid month value: 13"},
      {"2011-0-01", "Invalid month value: 0"},
      {"24:00", "Invalid hours value: 24"},
      {"12:60", "Invalid minutes value: 60"},
      {"12:00:60", "Invalid seconds value: 60"},
      {"2011-05-01 12:00:99", "Invalid seconds value: 99"},
      // The first bad field in the order year, month, day, hour, minute, second.
      {"1960-13-45 25:61:61", "Invalid year value: 1960, please specify value greater or equal 1970"},
      {"2011-13-45 25:61", "Invalid month value: 13"},
      {"2011-02-30 25:61", "Invalid day value: 30"},
      {"2011-02-03 25:61", "Invalid hours value: 25"},
      {"11-05-01", "Invalid date format: 11-05-01"},
      {"2011-05-01T10:00", "Invalid date format: 2011-05-01T10:00"},
      {"2011-05-0110:00", "Invalid date format: 2011-05-0110:00"},
      {"2011-05-01 10", "Invalid date format: 2011-05-01 10"},
      {"10:00:00:00", "Invalid date format: 10:00:00:00"},
      {"123:00", "Invalid date format: 123:00"},
      {"now", "Invalid date format: now"},
      {" ", "Invalid date format:  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DescriptionOf(c.text), c.description);
  }
}

TEST_F(TimeConvTest, OutOfRangeAndNoLocalTime) {
  // One hour east, 00:59:59 on 1 January 1970 is one second before the epoch:
  // mktime's own failure value.
  SetZone("UTC-1");
  EXPECT_EQ(DescriptionOf("1970-01-01 00:59:59"),
            "Specified date/time value out of valid range: 1970-01-01 00:59:59");
  EXPECT_EQ(StrToTime("1970-01-01 00:00", 0), -3600);  // before the epoch, but not -1

  const time_t far = std::numeric_limits<time_t>::max();
  try {
    TimeToStr(far, false);
    ADD_FAILURE() << "no exception";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "Couldn't get local time");
    EXPECT_STREQ(e.File(), "include/vigil/time_conv.cpp");
  }
  EXPECT_THROW(StrToTime("12:00", far), CommonFiles::Exception);
  EXPECT_EQ(StrToTime("", far), far);
}

TEST_F(TimeConvTest, FieldChecks) {
  for (int year : {2000, 2012, 2400, 1972})
    EXPECT_TRUE(Detail::IsLeap(year)) << year;
  for (int year : {1900, 2100, 2011, 1970})
    EXPECT_FALSE(Detail::IsLeap(year)) << year;

  EXPECT_EQ(Detail::ConvertYear("1970"), 1970);
  EXPECT_EQ(Detail::ConvertMonth("07"), 7);
  EXPECT_EQ(Detail::ConvertDay("29", 2000, 2), 29);
  EXPECT_EQ(Detail::ConvertDay("31", 2011, 12), 31);
  EXPECT_EQ(Detail::ConvertHour("0"), 0);
  EXPECT_EQ(Detail::ConvertMin("59"), 59);
  EXPECT_EQ(Detail::ConvertSec("00"), 0);
  // Called directly, text that is not plain digits is refused like a bad value.
  EXPECT_THROW(Detail::ConvertYear("99999999999"), CommonFiles::Exception);
  EXPECT_THROW(Detail::ConvertYear(""), CommonFiles::Exception);
  EXPECT_THROW(Detail::ConvertHour("-1"), CommonFiles::Exception);
  EXPECT_THROW(Detail::ConvertMin("1a"), CommonFiles::Exception);
}

}  // namespace
}  // namespace Vigil
