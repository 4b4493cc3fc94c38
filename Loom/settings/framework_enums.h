// The enumerations every part of the product shares. By number on the wire,
// by name in settings and event files (any case read, the table's spelling
// written).
#pragma once

#include "Loom/settings/enum_value.h"

namespace Loom::Settings {

struct TaskState {
  enum Type : int {
    Unknown = 0,
    Stopped = 1,
    Stopping = 2,
    Started = 3,
    Starting = 4,
    Suspended = 5,
    Suspending = 6,
    Resumed = 7,
    Resuming = 8,
    Failed = 9,
  };
  LOOM_ENUMERATION(TaskState,
                   {Unknown, "Unknown"}, {Stopped, "Stopped"}, {Stopping, "Stopping"},
                   {Started, "Started"}, {Starting, "Starting"}, {Suspended, "Suspended"},
                   {Suspending, "Suspending"}, {Resumed, "Resumed"}, {Resuming, "Resuming"},
                   {Failed, "Failed"})
};

// Why a task changed state. 4 is not a value.
struct TaskStateReason {
  enum Type : int {
    Unknown = 0,
    User = 1,
    Product = 2,
    Scheduler = 3,
    InternalError = 5,
    Completion = 6,
  };
  LOOM_ENUMERATION(TaskStateReason,
                   {Unknown, "Unknown"}, {User, "User"}, {Product, "Product"},
                   {Scheduler, "Scheduler"}, {InternalError, "InternalError"},
                   {Completion, "Completion"})
};

struct DangerLevel {
  enum Type : int { Unknown = 0, High = 1, Medium = 2, Low = 3, Info = 4 };
  LOOM_ENUMERATION(DangerLevel,
                   {Unknown, "Unknown"}, {High, "High"}, {Medium, "Medium"}, {Low, "Low"},
                   {Info, "Info"})
};

// The class of a verdict; also the key of the actions-on-verdict lists.
struct VerdictType {
  enum Type : int {
    Undefined = 0,
    Riskware = 1,
    Pornware = 2,
    Adware = 3,
    Malware = 4,
    Trojware = 5,
    Virware = 6,
  };
  LOOM_ENUMERATION(VerdictType,
                   {Undefined, "Undefined"}, {Riskware, "Riskware"}, {Pornware, "Pornware"},
                   {Adware, "Adware"}, {Malware, "Malware"}, {Trojware, "Trojware"},
                   {Virware, "Virware"})
};

struct TraceLevel {
  enum Type : int { Unknown = 0, Fatal = 1, Error = 2, Warning = 3, Info = 4, Debug = 5 };
  LOOM_ENUMERATION(TraceLevel,
                   {Unknown, "Unknown"}, {Fatal, "Fatal"}, {Error, "Error"},
                   {Warning, "Warning"}, {Info, "Info"}, {Debug, "Debug"})
};

struct TraceDestination {
  enum Type : int { Product = 0, Syslog = 1 };
  LOOM_ENUMERATION(TraceDestination, {Product, "Product"}, {Syslog, "Syslog"})
};

struct Month {
  enum Type : int {
    Unknown = 0,
    Jan = 1,
    Feb = 2,
    Mar = 3,
    Apr = 4,
    May = 5,
    Jun = 6,
    Jul = 7,
    Aug = 8,
    Sep = 9,
    Oct = 10,
    Nov = 11,
    Dec = 12,
  };
  LOOM_ENUMERATION(Month,
                   {Unknown, "Unknown"}, {Jan, "Jan"}, {Feb, "Feb"}, {Mar, "Mar"},
                   {Apr, "Apr"}, {May, "May"}, {Jun, "Jun"}, {Jul, "Jul"}, {Aug, "Aug"},
                   {Sep, "Sep"}, {Oct, "Oct"}, {Nov, "Nov"}, {Dec, "Dec"})
};

// The week starts on Monday; WorkDays and WeekEnd name groups of days.
struct DayOfWeek {
  enum Type : int {
    Unknown = 0,
    Mon = 1,
    Tue = 2,
    Wed = 3,
    Thu = 4,
    Fri = 5,
    Sat = 6,
    Sun = 7,
    WorkDays = 8,
    WeekEnd = 9,
  };
  LOOM_ENUMERATION(DayOfWeek,
                   {Unknown, "Unknown"}, {Mon, "Mon"}, {Tue, "Tue"}, {Wed, "Wed"},
                   {Thu, "Thu"}, {Fri, "Fri"}, {Sat, "Sat"}, {Sun, "Sun"},
                   {WorkDays, "WorkDays"}, {WeekEnd, "WeekEnd"})
};

// A single-bit flag kind. It has no names: no strategy writes it. Nothing in
// the system sets or tests a particular flag.
struct TaskFlagType {
  enum Type : int { Flag1 = 1, Flag2 = 2, Flag3 = 4, Flag4 = 8, Flag5 = 16 };
  LOOM_ENUMERATION_VALUES(TaskFlagType, Flag1, Flag2, Flag3, Flag4, Flag5)
};

}  // namespace Loom::Settings
