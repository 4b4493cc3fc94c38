// The event thread's road to the services. The business-logic service is
// found as the control tool finds it (application information file,
// supervisor, business-logic address); the event manager is the running
// task of class 10. This is the one place to move onto the admin facade and
// the service API (their subscription under the privilege guard, their task
// look-up) once the client's facade serves them.
#include <unistd.h>

#include <stdexcept>

#include <QtDebug>

#include "admin_tools/console_plugin/transp_utils.h"
#include "admin_tools/qtgui/src/event_thread.h"
#include "bl_iface/bl_commands.h"

namespace VigilManager {

namespace {

class ControlToolRoad : public Vigil::IEventManagerRoad {
 public:
  CommonFiles::Transport::SyncTransportP getBLTransport() override { return get_bl_transport(); }
  std::uint64_t eventManagerTaskId() override {
    Loom::Task::IdType persistent = 0, runtime = 0;
    if (!get_task_id_by_class(get_bl_transport(), BLIface::Task::TaskClass::EventManager,
                              persistent, runtime))
      throw std::runtime_error("Couldn't get task of class 10");
    return static_cast<std::uint64_t>(persistent);
  }
};

bool GetTask(TaskId id, TaskPWrapper& task) {
  try {
    BLIface::Proxy::TaskManagerSync manager(BLIface::Proxy::CreateBLSyncClient(get_bl_transport()));
    std::vector<BLIface::Proxy::TaskP> tasks;
    manager.GetTaskList(tasks);
    for (const auto& candidate : tasks) {
      if (static_cast<TaskId>(candidate->GetPersistentTaskId().Id()) != id) continue;
      task = TaskPWrapper(candidate);
      return true;
    }
    throw std::runtime_error("Couldn't find task with id " + std::to_string(id));
  } catch (const std::exception& e) {
    qDebug().noquote() << QStringLiteral("bool VigilManager::getTask(TaskId, TaskPWrapper&): ") +
                              QString::fromLocal8Bit(e.what());
  }
  return false;
}

}  // namespace

EventThreadServices defaultEventThreadServices() {
  EventThreadServices services;
  services.subscribe = [](const std::string& folder,
                          const std::shared_ptr<EventManagerIface::Events::IEventHandlers>& handlers) {
    ControlToolRoad road;
    return Vigil::eventManagerSubscribe(road, folder, handlers, {}, {});
  };
  services.getTask = &GetTask;
  services.pause = [] {
    // A pause that a signal cut short starts over.
    while (::sleep(1) != 0) {
    }
    return true;
  };
  return services;
}

}  // namespace VigilManager
