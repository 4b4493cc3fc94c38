/*
 * Guards the numbers and names of the shared enumerations. The tables are spelled out again here
 * as literals, not taken from the header, so a renumbered or renamed row shows up as a mismatch.
 * The later tests cover what a table cannot show: spelling on input, numbers wider than an int,
 * and TaskFlagType, which has no names and so is checked by number alone.
 */
#include "Loom/settings/framework_enums.h"

#include <gtest/gtest.h>

#include "Loom/settings/enum_table_for_test.h"
#include "common_files/exception.h"

namespace Loom::Settings {
namespace {

using testing::ExpectTable;

TEST(FrameworkEnumsTest, Tables) {
  // The last list gives numbers without a row, here the neighbours on both sides of 0 to 9.
  ExpectTable<TaskState>("TaskState",
                         {{0, "Unknown"}, {1, "Stopped"}, {2, "Stopping"}, {3, "Started"},
                          {4, "Starting"}, {5, "Suspended"}, {6, "Suspending"}, {7, "Resumed"},
                          {8, "Resuming"}, {9, "Failed"}},
                         {-1, 10});
  // 4 is a gap inside the range, so it is listed along with the outer neighbours.
  ExpectTable<TaskStateReason>("TaskStateReason",
                               {{0, "Unknown"}, {1, "User"}, {2, "Product"}, {3, "Scheduler"},
                                {5, "InternalError"}, {6, "Completion"}},
                               {4, 7, -1});
  ExpectTable<DangerLevel>("DangerLevel",
                           {{0, "Unknown"}, {1, "High"}, {2, "Medium"}, {3, "Low"}, {4, "Info"}},
                           {5, -1});
  ExpectTable<VerdictType>("VerdictType",
                           {{0, "Undefined"}, {1, "Riskware"}, {2, "Pornware"}, {3, "Adware"},
                            {4, "Malware"}, {5, "Trojware"}, {6, "Virware"}},
                           {7, -1});
  // 2^32 + 1 would become 1, the number of Fatal, if it were cut to 32 bits.
  ExpectTable<TraceLevel>("TraceLevel",
                          {{0, "Unknown"}, {1, "Fatal"}, {2, "Error"}, {3, "Warning"},
                           {4, "Info"}, {5, "Debug"}},
                          {6, -1, (1LL << 32) + 1});
  ExpectTable<TraceDestination>("TraceDestination", {{0, "Product"}, {1, "Syslog"}}, {2, -1});
  ExpectTable<Month>("Month",
                     {{0, "Unknown"}, {1, "Jan"}, {2, "Feb"}, {3, "Mar"}, {4, "Apr"},
                      {5, "May"}, {6, "Jun"}, {7, "Jul"}, {8, "Aug"}, {9, "Sep"}, {10, "Oct"},
                      {11, "Nov"}, {12, "Dec"}},
                     {13, -1});
  ExpectTable<DayOfWeek>("DayOfWeek",
                         {{0, "Unknown"}, {1, "Mon"}, {2, "Tue"}, {3, "Wed"}, {4, "Thu"},
                          {5, "Fri"}, {6, "Sat"}, {7, "Sun"}, {8, "WorkDays"}, {9, "WeekEnd"}},
                         {10, -1});
}

TEST(FrameworkEnumsTest, DayGroupsInAnyCaseButOnlyShortDayNames) {
  EXPECT_EQ(DayOfWeek(std::string("wORKdAYS")).GetValue(), DayOfWeek::WorkDays);
  EXPECT_EQ(DayOfWeek(std::string("weekend")).GetValue(), DayOfWeek::WeekEnd);
  // The spelling that was read is not kept: "weekend" comes back as the table's "WeekEnd".
  EXPECT_STREQ(DayOfWeek(std::string("weekend")).GetValueStr(), "WeekEnd");
  EXPECT_THROW(DayOfWeek::GetTypeValue("Monday"), CommonFiles::Util::StringToItemEnumError);
  EXPECT_THROW(Month::GetTypeValue("January"), CommonFiles::Util::StringToItemEnumError);
}

TEST(FrameworkEnumsTest, TraceNumbersFromTheEnvironmentAre64Bit) {
  const long long parsed_zero = 0, parsed_six = 6;
  EXPECT_EQ(TraceLevel::CreateType(parsed_zero), TraceLevel::Unknown);
  EXPECT_THROW(TraceLevel::CreateType(parsed_six), CommonFiles::Util::ItemToStringEnumError);
  EXPECT_EQ(TraceDestination::CreateType(1LL), TraceDestination::Syslog);
  // The low 32 bits of this number are zero, the number of Product, so a cut before the lookup
  // would accept it.
  EXPECT_THROW(TraceDestination::CreateType(-1LL << 32), CommonFiles::Util::ItemToStringEnumError);
}

TEST(FrameworkEnumsTest, TaskFlagTypeIsExactlyFiveSingleBits) {
  for (int bit : {1, 2, 4, 8, 16}) EXPECT_EQ(TaskFlagType::CreateType(bit), bit);
  // 0 is no flag, 3 and 5 combine two flags (1 + 2 and 1 + 4), 32 is the bit after the last one,
  // and -16 is the last flag negated.
  for (int other : {0, 3, 5, 32, -16}) {
    try {
      TaskFlagType::CreateType(other);
      ADD_FAILURE() << other;
    } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
      EXPECT_EQ(e.GetEnumName(), "TaskFlagType");
      EXPECT_EQ(e.GetItemId(), other);
    }
  }
  enum_value_wrap<TaskFlagType> flag;
  flag.Set(TaskFlagType::Flag5);
  // 3 is Flag1 and Flag2 together: the wrapper holds one listed flag, not a mask. The refused Set
  // leaves 16 in place.
  EXPECT_THROW(flag.Set(static_cast<TaskFlagType::Type>(3)),
               CommonFiles::Util::ItemToStringEnumError);
  EXPECT_EQ(flag.Get().GetValue(), 16);
}

}  // namespace
}  // namespace Loom::Settings
