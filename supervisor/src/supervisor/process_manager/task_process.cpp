/*
 * Ties a storage row to the life of a TaskProcess: construction adds the row and keeps its id,
 * SetState writes under that id, and destruction removes it.
 */
#include "supervisor/src/supervisor/process_manager/task_process.h"

#include <exception>

#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"

namespace Loom {
namespace Supervisor {

TaskProcess::TaskProcess(std::shared_ptr<IStorage> storage,
                         Loom::Settings::TaskProcessType::Type type, ProductID product_id,
                         const PathType& path, const std::vector<std::wstring>& env,
                         const std::vector<std::wstring>& cmd_line)
    : storage_(std::move(storage)),
      type_(type),
      product_id_(product_id),
      path_(path),
      env_(env),
      cmd_line_(cmd_line) {
  // Uses storage_, not the parameter, which is empty once moved from.
  task_process_id_ = storage_->AddTaskProcess(product_id_, path_, type_);
}

TaskProcess::~TaskProcess() {
  // Destructors are noexcept by default, so an exception escaping from here would terminate the
  // program.
  try {
    storage_->RemoveTaskProcess(task_process_id_);
  } catch (const std::exception& e) {
    SPOOR_TRACE(spoor::Category<logger_process_manager>, spoor::TraceLevel::Error)
        << __PRETTY_FUNCTION__ << " task_process_id=" << task_process_id_ << " " << e.what();
  }
}

void TaskProcess::SetState(Loom::Settings::TaskProcessState::Type state) {
  state_ = state;
  storage_->UpdateTaskProcessState(task_process_id_, state);
}

}  // namespace Supervisor
}  // namespace Loom
