// Benchmarks over a large event log file: the file made with the event
// table's own creation statements, and the sqlite3 tool's form of the event
// database's counts on it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/sqlite3_tool.h"
#include "event_storage/src/db_storage.h"
#include "event_storage/src/global_table.h"
#include "fabric/dblite/dblite.h"
#include "fabric/opl/datasource.h"

namespace bench {

// Makes `file` an event log of `rows` rows, row n being `make_row(n)`, unless
// it already is one (an earlier run's file is reused). Rows go in before the
// indexes are made: building 30 indexes once is far quicker than keeping them
// up to date row by row.
inline void GenerateEventLog(const char* file, int rows,
                             Vigil::EventStorage::detail::GlobalTable (*make_row)(int)) {
  namespace dblite = fabric::dblite;
  namespace opl = fabric::opl;
  using Vigil::EventStorage::detail::GlobalSchemaRW;
  using Vigil::EventStorage::detail::GlobalTable;
  if (HasRows(file, rows)) return;
  std::remove(file);
  const std::vector<std::string>& create = Vigil::EventStorage::detail::CreationStatements();
  {
    dblite::connection<char> db(file, dblite::off);
    db.execute("pragma page_size=4096;");
    db.execute(create[0]);
  }
  {
    opl::datasource<GlobalSchemaRW> rw;
    rw.open(file, opl::no_check);
    dblite::transaction<dblite::connection<char>> tran(rw.connection(), true);
    for (int n = 0; n < rows; ++n) {
      GlobalTable row = make_row(n);
      rw.insert<GlobalTable>(&row);
    }
    tran.commit();
  }
  dblite::connection<char> db(file, dblite::off);
  for (std::size_t i = 1; i < create.size(); ++i) db.execute(create[i]);
}

// The sqlite3 tool's form of the one-comparison count `q`: its parameter set
// to `value`, then the very text the event database prepares. T is the
// comparison's value type.
template <class T>
std::string CountScript(const fabric::opl::query<Vigil::EventStorage::detail::GlobalTable>& q,
                        const std::string& value) {
  using Vigil::EventStorage::detail::GlobalTable;
  const auto& condition = dynamic_cast<const fabric::opl::oper<T>&>(*q.condition());
  return ".parameter set :" + condition.parameter_name() + " " + value + "\n" +
         "select count(*) from PONDIXTable " +
         fabric::opl::query<GlobalTable>::where_text(q.condition(), "") + ";\n";
}

}  // namespace bench
