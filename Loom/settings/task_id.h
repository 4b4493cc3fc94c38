// The persistent (or runtime) identifier of a task in the business-logic
// service's requests and replies.
//
// Wire form (version 1.1): "__VersionInfo" (1, 1), then tag 1 "1" the
// identifier as an unsigned 64-bit integer. The identifier came with minor
// version 1: read from a 1.0 entry, it keeps the value it had.
#pragma once

#include "fabric/serialization/struct_decl.h"

namespace Loom::Settings {

struct TaskID {
  unsigned long long Id = 0;

  TaskID() = default;
  explicit TaskID(unsigned long long id) : Id(id) {}

  FABRIC_STRUCT(TaskID, (1, 1), FABRIC_FIELD_N(Id, 1).SinceMinor(1))
};

}  // namespace Loom::Settings
