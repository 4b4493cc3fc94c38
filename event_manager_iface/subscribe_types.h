// The subscription protocol's messages (protocol 1415, commands 1 add, 2
// delete, 3 get), sent through the business-logic service to the event
// manager's task. Requests are written as version 1.1; a reader takes major
// version 1 only, and a minor version 0 leaves every field at its default.
#pragma once

#include <string>
#include <vector>

#include "fabric/serialization/struct_decl.h"

namespace EventManagerIface {
namespace Settings {

// The result of a subscription command, and the exception the client throws
// for an error answer: code 0 is success.
struct Error {
  int code = 0;
  int subcode = 0;  // the event manager's own detail; carried, not read
  std::string description;

  Error() = default;
  explicit Error(int error_code) : code(error_code) {}
  Error(int error_code, const std::string& text) : code(error_code), description(text) {}
  Error(int error_code, int error_subcode, const std::string& text)
      : code(error_code), subcode(error_subcode), description(text) {}

  FABRIC_STRUCT(Error, (1, 1),
                FABRIC_FIELD_N(code, 1).SinceMinor(1),
                FABRIC_FIELD_N(subcode, 2).SinceMinor(1),
                FABRIC_FIELD_N(description, 3).SinceMinor(1))
};

// One subscription, as the event manager named it.
struct SubscriptionId {
  std::string id;

  SubscriptionId() = default;
  explicit SubscriptionId(const std::string& subscription_id) : id(subscription_id) {}

  FABRIC_STRUCT(SubscriptionId, (1, 1), FABRIC_FIELD_N(id, 1).SinceMinor(1))
};

// A subscription with the address of the subscriber that holds it.
struct SubscriptionAddress {
  std::string id;
  std::string address;

  FABRIC_STRUCT(SubscriptionAddress, (1, 1),
                FABRIC_FIELD_N(id, 1).SinceMinor(1),
                FABRIC_FIELD_N(address, 2).SinceMinor(1))
};

// Empty lists admit every task and every event type.
struct FilterIds {
  std::vector<long long> task_ids;
  std::vector<int> event_types;

  FABRIC_STRUCT(FilterIds, (1, 1),
                FABRIC_FIELD_N(task_ids, 1).SinceMinor(1),
                FABRIC_FIELD_N(event_types, 2).SinceMinor(1))
};

struct SubscriptionInfo {
  FilterIds filter;
  std::string address;  // where the event manager delivers the events
  bool persistent = false;

  FABRIC_STRUCT(SubscriptionInfo, (1, 1),
                FABRIC_FIELD_N(filter, 1).SinceMinor(1),
                FABRIC_FIELD_N(address, 2).SinceMinor(1),
                FABRIC_FIELD_N(persistent, 3).SinceMinor(1))
};

// The answer to AddSubscription: each base in a nested container of its own.
struct SubscriptionIdAndError : SubscriptionId, Error {
  FABRIC_STRUCT(SubscriptionIdAndError, (1, 1),
                FABRIC_BASE(SubscriptionId, 1).SinceMinor(1),
                FABRIC_BASE(Error, 2).SinceMinor(1))
};

}  // namespace Settings
}  // namespace EventManagerIface
