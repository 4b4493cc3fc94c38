// Who holds the control socket's connection slots. The acceptor keeps all
// of them together to a cap; here each connection is admitted by its
// peer's user: a user other than root gets at most a share of the slots,
// and all of them together leave a reserve that only root may use, so
// root's own control tool always finds a slot. A connection that has no
// request in progress and has been silent for the idle time-out is closed
// (counted in seconds of the poll loop's clock), so that idle clients do not
// keep their slots for ever.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "common_files/mutex.h"
#include "common_files/transport/async_transport.h"

namespace Loom {
namespace Supervisor {

class ControlConnections {
 public:
  struct Limits {
    std::size_t max = 256;          // every slot, as the acceptor counts them
    std::size_t root_reserve = 16;  // of which only root may take the last ones
    std::size_t per_user = 64;      // open at once for one user other than root
    long idle_seconds = 60;         // silence without a request in progress
  };

  explicit ControlConnections(Limits limits) : limits_(limits) {}

  // Whether a connection of `uid` may be served now, by the counts of the
  // connections still open. Root (uid 0) always may. Any thread.
  bool Admit(uid_t uid) EXCLUDES(mutex_);

  // Serves a connection of `uid`, admitted before, through the returned
  // transport, which counts its requests and answers; the connection's
  // silence starts at `now`. The returned transport holds `transport`
  // weakly: the connection lives as long as the loop serves it. Any thread.
  CommonFiles::Transport::AsyncTransportP Track(uid_t uid,
                                                CommonFiles::Transport::AsyncTransportP transport,
                                                long now) EXCLUDES(mutex_);

  // Shuts down every connection that has no request waiting for its answer
  // and neither sent nor received a packet since `now - idle_seconds`
  // (anything already queued is written first). Returns how many. Any
  // thread.
  std::size_t CloseIdle(long now) EXCLUDES(mutex_);

  // Connections still open: of `uid`, and of everyone.
  std::size_t Open(uid_t uid) const EXCLUDES(mutex_);
  std::size_t Open() const EXCLUDES(mutex_);

  class Counted;

 private:
  struct Entry {
    uid_t uid;
    std::weak_ptr<Counted> connection;
  };
  // Forgets the connections that ended.
  void PruneLocked() REQUIRES(mutex_);

  const Limits limits_;
  mutable CommonFiles::Mutex mutex_;
  mutable std::vector<Entry> entries_ GUARDED_BY(mutex_);
};

}  // namespace Supervisor
}  // namespace Loom
