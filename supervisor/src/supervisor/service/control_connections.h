// Who holds the control socket's connection slots. The acceptor keeps all
// of them together to a cap; here each connection is admitted by its
// peer's user, in one step with its tracking. Root (uid 0) and the service's
// configured user each have a reserve that no other user may take; every
// other admitted user gets at most a share of what is left, and all of them
// together no more than that. The service's user may also use what is left
// once its reserve is full.
//
// Connections are never closed for their silence alone: a peer may keep one
// open between requests for as long as it likes. Only when a newcomer finds
// no slot is a connection closed for it: the one silent the longest (no
// request in progress, nothing sent or received for at least the idle
// time-out, counted in seconds of the poll loop's clock) among those whose
// slot the newcomer could take.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "common_files/mutex.h"
#include "common_files/transport/async_transport.h"
#include "supervisor/src/supervisor/service/control_limits.h"

namespace Loom {
namespace Supervisor {

class ControlConnections {
 public:
  struct Limits {
    std::size_t max = kMaxControlConnections;          // every slot, as the acceptor counts them
    std::size_t root_reserve = kRootConnections;        // only root may take these
    std::size_t service_reserve = kServiceConnections;  // only the service's user may take these
    std::size_t per_user = kPerUserConnections;         // one user's most, root's aside
    long idle_seconds = kIdleSeconds;                   // silence before a slot may be taken over
  };

  // `service_user`: the service's configured user (root's own uid leaves
  // its reserve unused).
  ControlConnections(Limits limits, uid_t service_user)
      : limits_(limits), service_user_(service_user) {}

  struct Admission {
    // The connection served through a transport that counts its requests
    // and answers, holding `transport` weakly (the connection lives as long
    // as the loop serves it); empty when the connection is refused.
    CommonFiles::Transport::AsyncTransportP transport;
    // Idle connections closed to make room (anything they had queued is
    // dropped).
    std::size_t closed_idle = 0;
  };

  // Admits a connection of `uid` whose silence starts at `now`, or refuses
  // it, by the connections still open: root always; another user when its
  // share and the reserves allow, after closing the connection silent the
  // longest whose slot it may take when they do not. Admission and tracking
  // are one step: two threads admitting at once never overrun a limit. Any
  // thread.
  Admission Admit(uid_t uid, CommonFiles::Transport::AsyncTransportP transport, long now)
      EXCLUDES(mutex_);

  // Connections still open and not closed to make room: of `uid`, and of
  // everyone.
  std::size_t Open(uid_t uid) const EXCLUDES(mutex_);
  std::size_t Open() const EXCLUDES(mutex_);

  class Counted;

 private:
  struct Entry {
    uid_t uid;
    std::weak_ptr<Counted> connection;
    bool closing = false;  // shut down to make room: its slot is given away
  };
  // Forgets the connections that ended.
  void PruneLocked() REQUIRES(mutex_);
  // Whether a connection of `uid` fits beside the counted ones, leaving
  // out entry `left_out` (none when it is entries_.size()).
  bool FitsLocked(uid_t uid, std::size_t left_out) const REQUIRES(mutex_);

  const Limits limits_;
  const uid_t service_user_;
  mutable CommonFiles::Mutex mutex_;
  std::vector<Entry> entries_ GUARDED_BY(mutex_);
};

}  // namespace Supervisor
}  // namespace Loom
