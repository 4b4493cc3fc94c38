/*
 * Keeps three dates in three one-row tables of an event database file and serves reads from
 * memory. Construction opens the file once per date and loads the stored value; Get returns the
 * loaded copy, and Set changes the copy first and then replaces the row. Opening errors reach the
 * caller, while errors of writing are only traced. DbInfo itself just forwards to the shared
 * implementation.
 */
#include "event_storage/src/db_info.h"

#include <exception>

#include "fabric/dblite/dblite.h"
#include "fabric/opl/datasource.h"
#include "spoor/category.h"
#include "spoor/trace.h"

namespace Vigil {
namespace EventStorage {

namespace {

struct storage_logger {
  static const char* name() { return "storage"; }
};
using StorageTrace = spoor::Category<storage_logger>;

}  // namespace

class DbInfoImpl {
 public:
  // Used as a template argument: it supplies the table name and also makes the record, schema and
  // data source distinct types for each date.
  struct BeginDateName {
    static const char* Get() { return "DbInfoBeginDate"; }
  };
  struct EndDateName {
    static const char* Get() { return "DbInfoEndDate"; }
  };
  struct FirstEventDateName {
    static const char* Get() { return "DbInfoFirstEventDate"; }
  };

  // One row of a one-column table; the record type is per table, as the
  // object store keeps one mapping per record type.
  template <class Name>
  struct Record : fabric::opl::persistent<Record<Name>> {
    unsigned long long stored = 0;
  };

  template <class Name>
  struct OplSchemaTmpl : fabric::opl::schema<OplSchemaTmpl<Name>> {
    OplSchemaTmpl() {
      fabric::opl::table<Record<Name>, OplSchemaTmpl>(Name::Get(), this)
          .field(&Record<Name>::stored, "value", false);
    }
  };

  template <class Name>
  class OplDataSourceTmpl {
   public:
    OplDataSourceTmpl(const char* path, bool read_only) {
      if (read_only) {
        // Nothing is created and nothing can be written; a missing table
        // reads as an unknown date.
        source_.open(path, fabric::opl::no_check);
        // Makes SQLite refuse writes on this connection, so a later Set ends in its handler with
        // only the copy changed.
        source_.connection().execute("pragma query_only = 1;");
        fabric::dblite::command<char> check(source_.connection(),
                                            OplSchemaTmpl<Name>::get().exists());
        fabric::dblite::recordset<char> present = check.execute();
        // Leaves before the select, which would fail on a missing table; the copy stays 0.
        if (present.eof() || fabric::dblite::value_cast<int>(present[0u]) == 0) return;
      } else {
        source_.open(path, fabric::opl::create_if_missing);
      }
      Record<Name> row;
      // An empty table gives no row and the date stays 0. If there are several rows, only the
      // first one returned counts.
      if (source_.template select<Record<Name>>().one(row)) cached_ = row.stored;
    }

    std::uint64_t Get() const { return cached_; }

    // The delete and the insert run in one transaction, so a failed insert
    // cannot leave the table without its row.
    void Set(const std::uint64_t& value) {
      // Set before the write is tried, so Get returns the new date even if the file refuses it.
      cached_ = value;
      try {
        fabric::dblite::transaction<fabric::dblite::connection<char>> tran(
            source_.connection(), true);
        // Without a condition this removes all rows, so surplus ones disappear with the next
        // write.
        source_.template remove<Record<Name>>(nullptr);
        Record<Name> row;
        row.stored = value;
        source_.template insert<Record<Name>>(&row);
        // If an exception skips this line, the transaction is rolled back as it goes out of scope
        // and the old row is back.
        tran.commit();
      } catch (const std::exception& e) {
        SPOOR_TRACE(StorageTrace, spoor::TraceLevel::Error)
            << "can't store " << Name::Get() << ": " << e.what();
      } catch (...) {
        SPOOR_TRACE(StorageTrace, spoor::TraceLevel::Error)
            << "can't store " << Name::Get() << ": unknown error";
      }
    }

   private:
    fabric::opl::datasource<OplSchemaTmpl<Name>> source_;
    std::uint64_t cached_ = 0;
  };

  // Three separate connections to one file, opened in member order; if one fails to open, those
  // before it are closed again.
  DbInfoImpl(const char* path, bool read_only)
      : begin(path, read_only), end(path, read_only), first_event(path, read_only) {}

  OplDataSourceTmpl<BeginDateName> begin;
  OplDataSourceTmpl<EndDateName> end;
  OplDataSourceTmpl<FirstEventDateName> first_event;
};

DbInfo::DbInfo(const std::string& path) : DbInfo(path, Access::ReadWrite) {}

// Copies of a DbInfo share this object, so a date set through one copy is seen through the others.
DbInfo::DbInfo(const std::string& path, Access access)
    : impl_(std::make_shared<DbInfoImpl>(path.c_str(), access == Access::ReadOnly)) {}

std::uint64_t DbInfo::GetBeginDate() const { return impl_->begin.Get(); }
std::uint64_t DbInfo::GetEndDate() const { return impl_->end.Get(); }
std::uint64_t DbInfo::GetFirstEventDate() const { return impl_->first_event.Get(); }

void DbInfo::SetBeginDate(const std::uint64_t& date) { impl_->begin.Set(date); }
void DbInfo::SetEndDate(const std::uint64_t& date) { impl_->end.Set(date); }
void DbInfo::SetFirstEventDate(const std::uint64_t& date) { impl_->first_event.Set(date); }

}  // namespace EventStorage
}  // namespace Vigil
