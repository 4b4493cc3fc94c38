/*
 * Records each command and answers it from a script, after waiting first if a hold applies. One
 * mutex guards the log, the script and the holds, and a single condition variable wakes held
 * requests both when a command arrives and when holds are released.
 */
#include "standins/scripted_answers.h"

namespace Standins {

std::vector<ScriptedAnswers::Seen> ScriptedAnswers::Received() const {
  CommonFiles::MutexLock guard(mutex_);
  return received_;
}

std::size_t ScriptedAnswers::Count(id_t protocol_id, id_t command) const {
  CommonFiles::MutexLock guard(mutex_);
  return CountLocked(protocol_id, command);
}

std::size_t ScriptedAnswers::CountLocked(id_t protocol_id, id_t command) const {
  std::size_t count = 0;
  for (const Seen& seen : received_) count += seen.protocol_id == protocol_id && seen.id == command;
  return count;
}

void ScriptedAnswers::Hold(id_t protocol_id, id_t command, std::optional<Seen> until) {
  CommonFiles::MutexLock guard(mutex_);
  holds_.push_back(Held{protocol_id, command, until});
}

void ScriptedAnswers::ReleaseHolds() {
  CommonFiles::MutexLock guard(mutex_);
  // A counter rather than a flag: a waiting request compares it with the value it started from, so
  // a release does not affect holds met later.
  ++releases_;
  received_more_.SignalAll();
}

bool ScriptedAnswers::Long(const Command& command) const {
  CommonFiles::MutexLock guard(mutex_);
  for (const Held& held : holds_)
    if (held.protocol_id == command.protocol_id && held.id == command.id) return true;
  return false;
}

std::optional<fabric::Serialization::ContainerPtr> ScriptedAnswers::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  CommonFiles::MutexLock guard(mutex_);
  received_.push_back(Seen{command.protocol_id, command.id});
  // Wakes waiting requests, as this command may be the one they wait for.
  received_more_.SignalAll();
  for (auto held = holds_.begin(); held != holds_.end(); ++held) {
    if (held->protocol_id != command.protocol_id || held->id != command.id) continue;
    // Copied out because the erase invalidates held. Erasing before the wait makes the hold good
    // for one request only.
    const std::optional<Seen> until = held->until;
    holds_.erase(held);
    // Counted after this request was logged, so it cannot release itself when until names the same
    // command.
    const std::size_t seen = until ? CountLocked(until->protocol_id, until->id) : 0;
    const unsigned long long releases = releases_;
    const auto limit = std::chrono::steady_clock::now() + kHoldLimit;
    while (releases_ == releases && (!until || CountLocked(until->protocol_id, until->id) == seen))
      if (!received_more_.WaitUntil(mutex_, limit)) break;
    break;
  }
  if (refusal) return std::nullopt;
  // Looked up after the wait, so a reply queued while the request was held is still found.
  auto found = script_.find({command.protocol_id, command.id});
  if (found == script_.end()) return std::nullopt;
  Answers& answers = found->second;
  if (!answers.queued.empty()) {
    fabric::Serialization::ContainerPtr next = answers.queued.front();
    answers.queued.pop_front();
    return next;
  }
  if (answers.always) return answers.always;
  return std::nullopt;
}

}  // namespace Standins
