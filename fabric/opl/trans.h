// One transaction on a datasource's main connection, bound to a scope: it
// begins at construction when asked and rolls back at destruction unless it
// was committed. Reads run on connections of their own and see only what was
// committed; a second transaction begun on the same datasource while one is
// active fails with SQLite's error.
#pragma once

#include "fabric/dblite/dblite.h"
#include "fabric/opl/datasource.h"

namespace fabric {
namespace opl {

class trans {
 public:
  template <class S>
  trans(datasource<S>& ds, bool begin_now) : tran_(ds.connection(), begin_now) {}
  trans(const trans&) = delete;
  trans& operator=(const trans&) = delete;

  void begin() { tran_.begin(); }
  // A failing commit raises the wrapper's error and leaves the transaction
  // active, so the destructor still rolls it back.
  void commit() { tran_.commit(); }
  bool inprogress() const { return tran_.inprogress(); }

 private:
  dblite::transaction<dblite::connection<char>> tran_;
};

}  // namespace opl
}  // namespace fabric
