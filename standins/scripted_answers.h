// Answers a test chooses, served ahead of the product's own services: exact
// frames of a progress display, a task in a state the stand-in's runs never
// reach (Starting, Failed, ...), a run's end as the statistics task reports
// it; and commands held back, as a product at work on them holds them while
// it answers its other clients. Every command that reaches the stand-in
// passes here first and is recorded, answered or not.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "common_files/mutex.h"
#include "standins/payload_io.h"
#include "standins/standin_server.h"

namespace Standins {

class ScriptedAnswers : public IService {
 public:
  // A command as it came: protocol and command identifiers.
  struct Seen {
    id_t protocol_id;
    id_t id;
  };

  // The next request of `command` (of protocol `protocol_id`) is answered
  // with `reply`; replies queued for one command go out in order.
  template <class Reply>
  void Queue(id_t protocol_id, id_t command, const Reply& reply) {
    CommonFiles::MutexLock guard(mutex_);
    script_[{protocol_id, command}].queued.push_back(Write(reply));
  }
  // `command` is answered with `reply` whenever nothing is queued for it.
  template <class Reply>
  void Always(id_t protocol_id, id_t command, const Reply& reply) {
    CommonFiles::MutexLock guard(mutex_);
    script_[{protocol_id, command}].always = Write(reply);
  }

  // The next request of `command` is held: served off the serving loop (the
  // loop answers the other connections meanwhile), and answered as any other
  // only once a request of `until` has come after it (a client's "are you
  // still there?" on another connection), or without `until` once
  // ReleaseHolds is called; at most kHoldLimit in any case.
  void Hold(id_t protocol_id, id_t command, std::optional<Seen> until = std::nullopt);
  // Lets every request held now go on; a server that stops waits for them.
  void ReleaseHolds();
  static constexpr std::chrono::seconds kHoldLimit{60};

  std::vector<Seen> Received() const;
  // How many requests of `command` came.
  std::size_t Count(id_t protocol_id, id_t command) const;

  // Answers from the script, status 0; otherwise passes the command on. A
  // scripted refusal of the stand-in's failure script comes first.
  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;
  // A held command is served off the loop.
  bool Long(const Command& command) const override;

 private:
  struct Held {
    id_t protocol_id, id;
    std::optional<Seen> until;
  };
  std::size_t CountLocked(id_t protocol_id, id_t command) const REQUIRES(mutex_);

  struct Answers {
    std::deque<fabric::Serialization::ContainerPtr> queued;
    fabric::Serialization::ContainerPtr always;
  };
  mutable CommonFiles::Mutex mutex_;
  std::map<std::pair<id_t, id_t>, Answers> script_ GUARDED_BY(mutex_);
  std::vector<Seen> received_ GUARDED_BY(mutex_);
  std::deque<Held> holds_ GUARDED_BY(mutex_);  // not yet come
  unsigned long long releases_ GUARDED_BY(mutex_) = 0;
  CommonFiles::CondVar received_more_;
};

}  // namespace Standins
