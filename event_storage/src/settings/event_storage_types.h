// The messages of the event-storage service's six commands. Requests are
// written as version 1.1; a reply of minor version 0 carries nothing this
// reader takes, so its fields keep the values the caller gave them.
#pragma once

#include <string>
#include <vector>

#include "fabric/serialization/adapters.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil {
namespace EventStorage {

// The outcome a reply carries: 0 is success, every other value is the
// service's own and is passed on unchanged.
//
// LogIncomplete: a count or an extraction over a log that misses events the
// service failed to store (a full disk). The reply itself is whole (an
// extraction carries its rows); the log stays incomplete until it is
// rotated. The control tool names it instead of showing the bare number.
struct ErrorType {
  enum Type : int { Success = 0, LogIncomplete = 0x4C49 };
};

// Request of count (1) and remove (3).
struct Filter {
  Filter() = default;
  explicit Filter(std::wstring filter) : filter(std::move(filter)) {}
  std::wstring filter;
  FABRIC_STRUCT(Filter, (1, 1), FABRIC_FIELD_N(filter, 1).SinceMinor(1))
};

// Request of extract (2).
struct ExtractParams {
  ExtractParams() = default;
  ExtractParams(std::wstring filter, unsigned offset, unsigned limit)
      : filter(std::move(filter)), offset(offset), limit(limit) {}
  std::wstring filter;
  unsigned offset = 0;
  unsigned limit = 0;
  FABRIC_STRUCT(ExtractParams, (1, 1), FABRIC_FIELD_N(filter, 1).SinceMinor(1),
                FABRIC_FIELD_N(offset, 2).SinceMinor(1), FABRIC_FIELD_N(limit, 3).SinceMinor(1))
};

// Reply of count (1).
struct CountRes {
  CountRes() = default;
  CountRes(ErrorType::Type error, unsigned count) : error(error), count(count) {}
  ErrorType::Type error = ErrorType::Success;
  unsigned count = 0;
  FABRIC_STRUCT(CountRes, (1, 1), FABRIC_FIELD_N(error, 1).SinceMinor(1),
                FABRIC_FIELD_N(count, 2).SinceMinor(1))
};

// Reply of remove (3).
struct RemoveRes {
  RemoveRes() = default;
  RemoveRes(ErrorType::Type error, unsigned count) : error(error), count(count) {}
  ErrorType::Type error = ErrorType::Success;
  unsigned count = 0;
  FABRIC_STRUCT(RemoveRes, (1, 1), FABRIC_FIELD_N(error, 1).SinceMinor(1),
                FABRIC_FIELD_N(count, 2).SinceMinor(1))
};

// Reply of rotate (4); its value means nothing to this system.
struct DoRotateRes {
  DoRotateRes() = default;
  explicit DoRotateRes(unsigned value) : value(value) {}
  unsigned value = 0;
  FABRIC_STRUCT(DoRotateRes, (1, 1), FABRIC_FIELD_N(value, 1).SinceMinor(1))
};

// Reply of the begin (5) and end (6) date: seconds since 1970 UTC, 0 unknown.
struct Date {
  Date() = default;
  explicit Date(unsigned long long date) : date(date) {}
  unsigned long long date = 0;
  FABRIC_STRUCT(Date, (1, 1), FABRIC_FIELD_N(date, 1).SinceMinor(1))
};

// One stored event as the service hands it out: its type, its row and its
// record bytes, unchanged.
struct RawEvent {
  RawEvent() = default;
  RawEvent(int type, int id, std::vector<unsigned char> record)
      : type(type), id(id), record(std::move(record)) {}
  int type = 0;
  int id = 0;
  std::vector<unsigned char> record;
  FABRIC_STRUCT(RawEvent, (1, 1), FABRIC_FIELD_N(type, 1).SinceMinor(1),
                FABRIC_FIELD_N(id, 2).SinceMinor(1), FABRIC_FIELD_N(record, 3).SinceMinor(1))
};

// Reply of extract (2): the events of one page and the number the service
// counts for it, which may differ from the list's length.
struct ExtractRes {
  ExtractRes() = default;
  ExtractRes(ErrorType::Type error, fabric::Serialization::StructList<RawEvent> events,
             unsigned count)
      : error(error), events(std::move(events)), count(count) {}
  ErrorType::Type error = ErrorType::Success;
  fabric::Serialization::StructList<RawEvent> events;
  unsigned count = 0;
  FABRIC_STRUCT(ExtractRes, (1, 1), FABRIC_FIELD_N(error, 1).SinceMinor(1),
                FABRIC_FIELD_N(events, 2).SinceMinor(1), FABRIC_FIELD_N(count, 3).SinceMinor(1))
};

}  // namespace EventStorage
}  // namespace Vigil
