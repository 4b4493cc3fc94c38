// The schedule of a task: one start rule, the start time its fields give a
// meaning, and the query and answer of predicted start events.
//
// Wire form (binary container, tags by number and name):
//   ScheduleTime      2.0  1 Year u32, 2 Month i32 (0-12), 3 Day u32,
//                          4 Hour i32 (0-23), 5 Min i32 (0-59), 6 Sec i32 (0-59),
//                          7 DayOfMonth u32, 8 DayOfWeek i32 (0-9),
//                          9 TimePeriod i32 (0-999)
//   ScheduleSettings  2.0  1 RuleType i32 (0-8, required), 2 StartTime (nested),
//                          3 RandomInterval i32 (0-999), 4 ExecuteTimeLimit i32
//                          (0-999), 5 RunMissedStartRules bool; 2 to 5 take
//                          their defaults when absent
//   ScheduleQuery     1.0  1 QueryType i32, 2 BeginDate i64, 3 EndDate i64,
//                          4 TaskId u64
//   ScheduleEvent     1.x  1 Date i64, 2 TaskId u64, 3 RuleIndex u32
//   QueryResult       1.x  1 Event (list), 2 ScheduleRules (list)
// ScheduleTime and ScheduleSettings accept major version 2 only, the others
// major version 1. In settings files (the ordered file strategy) a rule has no
// version entry, its rule type is a name and its start time one text value
// (schedule_text.h); a start time that writes no text leaves no entry.
#pragma once

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "Loom/settings/values_range.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil::Settings::Schedule {

struct StartRuleType {
  enum Type : int {
    Manual = 0,
    Once = 1,
    Weekly = 2,
    Monthly = 3,
    Hourly = 4,
    Minutely = 5,
    Daily = 6,
    BR = 7,  // after the anti-virus bases were reloaded
    PS = 8,  // when the product starts
  };
  LOOM_ENUMERATION(StartRuleType,
                   {Manual, "Manual"}, {Once, "Once"}, {Weekly, "Weekly"},
                   {Monthly, "Monthly"}, {Hourly, "Hourly"}, {Minutely, "Minutely"},
                   {Daily, "Daily"}, {BR, "BR"}, {PS, "PS"})
};

// Which start events a query asks for. It travels only on the wire, as a
// number, and has no names.
struct QueryType {
  enum Type : int { NotSet = 0, Time = 1, BaseReload = 2, Startup = 3 };
  LOOM_ENUMERATION_VALUES(QueryType, NotSet, Time, BaseReload, Startup)
};

// When a rule starts its task; the rule type decides which fields count.
// Year, Day and DayOfMonth are not checked here (the settings validation
// checks them); the bounded fields refuse values outside their ranges.
struct ScheduleTime {
  using MonthEnum = Loom::Settings::Month;
  using DayOfWeekEnum = Loom::Settings::DayOfWeek;

  unsigned int Year = 0;  // 0: date not set
  Loom::Settings::enum_value_wrap<MonthEnum> Month;
  unsigned int Day = 0;
  Loom::Settings::ValuesRange<int> Hour{0, 0, 23};
  Loom::Settings::ValuesRange<int> Min{0, 0, 59};
  Loom::Settings::ValuesRange<int> Sec{0, 0, 59};
  unsigned int DayOfMonth = 0;
  Loom::Settings::enum_value_wrap<DayOfWeekEnum> DayOfWeek;
  Loom::Settings::ValuesRange<int> TimePeriod{0, 0, 999};

  ScheduleTime() = default;
  // The nine values in tag order; throws the enumeration or range error of a
  // value outside its table or range.
  ScheduleTime(unsigned int year, MonthEnum::Type month, unsigned int day, int hour, int min,
               int sec, unsigned int day_of_month, DayOfWeekEnum::Type day_of_week,
               int time_period);

  FABRIC_STRUCT(ScheduleTime, (2, 0),
                FABRIC_FIELD(Year, 1), FABRIC_FIELD(Month, 2), FABRIC_FIELD(Day, 3),
                FABRIC_FIELD(Hour, 4), FABRIC_FIELD(Min, 5), FABRIC_FIELD(Sec, 6),
                FABRIC_FIELD(DayOfMonth, 7), FABRIC_FIELD(DayOfWeek, 8),
                FABRIC_FIELD(TimePeriod, 9))
};

// One start rule of a task.
struct ScheduleSettings {
  Loom::Settings::enum_value_wrap<StartRuleType> RuleType;  // Manual
  ScheduleTime StartTime;
  Loom::Settings::ValuesRange<int> RandomInterval{0, 0, 999};
  Loom::Settings::ValuesRange<int> ExecuteTimeLimit{0, 0, 999};
  bool RunMissedStartRules = false;

  ScheduleSettings() = default;
  // Throws the range error of an interval or limit outside 0-999.
  ScheduleSettings(StartRuleType::Type rule_type, const ScheduleTime& start_time,
                   int random_interval, int execute_time_limit, bool run_missed_start_rules);
  // The default start time, missed starts not made up.
  ScheduleSettings(StartRuleType::Type rule_type, int random_interval, int execute_time_limit);

  FABRIC_STRUCT(ScheduleSettings, (2, 0),
                FABRIC_FIELD(RuleType, 1),
                FABRIC_FIELD(StartTime, 2).Default([](ScheduleTime& t) { t = ScheduleTime(); }),
                FABRIC_FIELD(RandomInterval, 3).Default([](Loom::Settings::ValuesRange<int>& r) {
                  r = Loom::Settings::ValuesRange<int>(0, 0, 999);
                }),
                FABRIC_FIELD(ExecuteTimeLimit, 4).Default([](Loom::Settings::ValuesRange<int>& r) {
                  r = Loom::Settings::ValuesRange<int>(0, 0, 999);
                }),
                FABRIC_FIELD(RunMissedStartRules, 5).Default(false))
};

// Asks the business-logic service which start events fall into a period.
struct ScheduleQuery {
  using QueryTypeEnum = ::Vigil::Settings::Schedule::QueryType;

  Loom::Settings::enum_value_wrap<QueryTypeEnum> QueryType;
  long long BeginDate = 0;  // seconds since the epoch
  long long EndDate = 0;
  unsigned long long TaskId = 0;

  FABRIC_STRUCT(ScheduleQuery, (1, 0),
                FABRIC_FIELD(QueryType, 1), FABRIC_FIELD(BeginDate, 2),
                FABRIC_FIELD(EndDate, 3), FABRIC_FIELD(TaskId, 4))
};

// One predicted start.
struct ScheduleEvent {
  long long Date = 0;  // seconds since the epoch
  unsigned long long TaskId = 0;
  unsigned int RuleIndex = 0;  // into the answer's ScheduleRules; may lie outside it

  FABRIC_STRUCT(ScheduleEvent, (1, 0),
                FABRIC_FIELD(Date, 1), FABRIC_FIELD(TaskId, 2), FABRIC_FIELD(RuleIndex, 3))
};

struct QueryResult {
  fabric::Serialization::StructList<ScheduleEvent> Event;
  fabric::Serialization::StructList<ScheduleSettings> ScheduleRules;

  FABRIC_STRUCT(QueryResult, (1, 0), FABRIC_FIELD(Event, 1), FABRIC_FIELD(ScheduleRules, 2))
};

// The generated serializer of every schedule structure, under a strategy
// given as a null pointer.
using fabric::Serialization::Serializer;
// The names a rule's file level may hold; StartTime is a folded text there.
using fabric::Serialization::SchemaValidator;

// The settings-file entry points of a rule (free functions of the schedule
// types; S is the ordered file strategy).
template <class S>
void Serialize(const ScheduleSettings& value, fabric::Serialization::Container& c,
               const S* strategy) {
  Serializer<ScheduleSettings>::Serialize(value, c, strategy);
}
template <class S>
void Deserialize(ScheduleSettings& value, const fabric::Serialization::Container& c,
                 const S* strategy) {
  Serializer<ScheduleSettings>::Deserialize(value, c, strategy);
}
// Checks the names of a rule's file level; `value` is not read.
template <class S>
void ValidateSchema(const ScheduleSettings& value, const fabric::Serialization::Container& c,
                    const S* strategy) {
  fabric::Serialization::SchemaValidator<ScheduleSettings>::Validate(c, strategy);
}

}  // namespace Vigil::Settings::Schedule
