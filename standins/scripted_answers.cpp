#include "standins/scripted_answers.h"

namespace Standins {

std::vector<ScriptedAnswers::Seen> ScriptedAnswers::Received() const {
  CommonFiles::MutexLock guard(mutex_);
  return received_;
}

std::size_t ScriptedAnswers::Count(id_t protocol_id, id_t command) const {
  CommonFiles::MutexLock guard(mutex_);
  std::size_t count = 0;
  for (const Seen& seen : received_) count += seen.protocol_id == protocol_id && seen.id == command;
  return count;
}

std::optional<fabric::Serialization::ContainerPtr> ScriptedAnswers::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  CommonFiles::MutexLock guard(mutex_);
  received_.push_back(Seen{command.protocol_id, command.id});
  if (refusal) return std::nullopt;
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
