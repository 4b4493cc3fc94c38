/*
 * Binds the event row to PONDIXTable twice and builds the SQL that creates the table. The read
 * mapping adds InstanceID as primary key; the insert mapping leaves it out, so SQLite assigns it.
 * Both mappings and the SQL expand one column list, which keeps their names and order in step.
 */
#include "event_storage/src/global_table.h"

#include <cstring>

namespace Vigil {
namespace EventStorage {
namespace detail {

namespace {

constexpr const char* kInstanceIdDeclaration =
    "INTEGER constraint Instance_PK primary key autoincrement";

// Instance holds the whole record, and an index on it would store those bytes a second time. The
// read mapping and the SQL share this test so that they agree.
bool IsIndexed(const char* column) { return std::strcmp(column, "Instance") != 0; }

}  // namespace

// The schemas are function-local statics of the object store, so their first
// use is already safe against concurrent first use.
GlobalSchemaRO::GlobalSchemaRO() {
  fabric::opl::table<GlobalTable, GlobalSchemaRO> t(kEventTableName, this);
  t.primary_key(&GlobalTable::InstanceID, "InstanceID", true);
#define HALVGARD_EVENT_FIELD(name, type, decl) t.field(&GlobalTable::name, #name, IsIndexed(#name));
  HALVGARD_EVENT_COLUMNS(HALVGARD_EVENT_FIELD)
}

GlobalSchemaRW::GlobalSchemaRW() {
  fabric::opl::table<GlobalTable, GlobalSchemaRW> t(kEventTableName, this);
  HALVGARD_EVENT_COLUMNS(HALVGARD_EVENT_FIELD)
#undef HALVGARD_EVENT_FIELD
}

const std::vector<std::string>& CreationStatements() {
  static const std::vector<std::string> statements = [] {
    const std::string table = kEventTableName;
    std::string create = "create table " + table + "(\tInstanceID " + kInstanceIdDeclaration;
    // Slot 0 is held for the table statement, which is finished last but must run before the
    // indexes.
    std::vector<std::string> result(1);
    auto index = [&](const char* column) {
      result.push_back(std::string("create index index_") + column + " on " + table + "(" +
                       column + ");");
    };
    index("InstanceID");
#define HALVGARD_EVENT_CREATE(name, type, decl) \
  create += std::string("\t,") + #name + " " + decl; \
  if (IsIndexed(#name)) index(#name);
    HALVGARD_EVENT_COLUMNS(HALVGARD_EVENT_CREATE)
#undef HALVGARD_EVENT_CREATE
    result[0] = create + ");";
    return result;
  }();
  return statements;
}

}  // namespace detail
}  // namespace EventStorage
}  // namespace Vigil
