// The event table as the event database sees it: the row record, its two
// object-store mappings and the statements that create the table. Only the
// event database, its tests, benchmarks and fuzz target include this.
#pragma once

#include <string>
#include <vector>

#include "fabric/opl/schema.h"

// Columns 2 to 31 of PONDIXTable, in table order: X(name, member type, declared type).
// InstanceID, column 1, is the row id and is spelled out where it is used.
#define HALVGARD_EVENT_COLUMNS(X)                        \
  X(ObjectID, int, "int")                                \
  X(Instance, std::vector<unsigned char>, "blob")        \
  X(AVBasesDate, long long, "int")                       \
  X(TaskState, int, "int")                               \
  X(ModuleName, std::wstring, "text")                    \
  X(FileName, std::wstring, "text")                      \
  X(AccessHost, std::string, "text")                     \
  X(AccessUser, std::string, "text")                     \
  X(AccessUserId, int, "int")                            \
  X(FileOwner, std::string, "text")                      \
  X(FileOwnerId, int, "int")                             \
  X(ObjectName, std::wstring, "text")                    \
  X(ThreatName, std::wstring, "text")                    \
  X(VerdictType, int, "int")                             \
  X(DangerLevel, int, "int")                             \
  X(DetectCertainty, int, "int")                         \
  X(ProcessResult, int, "int")                           \
  X(SkipReason, int, "int")                              \
  X(ObjectProcessError, int, "int")                      \
  X(ObjectNotDisinfectedReason, int, "int")              \
  X(ObjectActionsCompletedReason, int, "int")            \
  X(QuarantineId, unsigned long long, "int")             \
  X(QuarantineObjectType, int, "int")                    \
  X(Description, std::wstring, "text")                   \
  X(Date, unsigned long long, "int")                     \
  X(TaskId, int, "int")                                  \
  X(RuntimeTaskId, int, "int")                           \
  X(TaskType, int, "int")                                \
  X(TaskName, std::wstring, "text")                      \
  X(Severity, int, "int")

namespace Vigil {
namespace EventStorage {
namespace detail {

inline constexpr const char* kEventTableName = "PONDIXTable";

// One row; every number 0 and every text empty when default-made.
struct GlobalTable : fabric::opl::persistent<GlobalTable> {
#define HALVGARD_EVENT_MEMBER(name, type, decl) type name{};
  HALVGARD_EVENT_COLUMNS(HALVGARD_EVENT_MEMBER)
#undef HALVGARD_EVENT_MEMBER
  int InstanceID = 0;
};

// Reading, counting and removing: InstanceID and the 30 other columns.
struct GlobalSchemaRO : fabric::opl::schema<GlobalSchemaRO> {
  GlobalSchemaRO();
};

// Inserting: InstanceID is left to SQLite.
struct GlobalSchemaRW : fabric::opl::schema<GlobalSchemaRW> {
  GlobalSchemaRW();
};

// The 31 statements that make the table: the table, then one index per
// column but Instance.
const std::vector<std::string>& CreationStatements();

}  // namespace detail
}  // namespace EventStorage
}  // namespace Vigil
