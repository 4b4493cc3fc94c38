// The event thread's road to the services: the process's admin facade for the
// subscription, the service API for task look-ups.
#include <unistd.h>

#include <memory>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/qtgui/src/event_thread.h"
#include "admin_tools/qtgui/src/vigil_manager.h"

namespace VigilManager {

EventThreadServices defaultEventThreadServices() {
  EventThreadServices services;
  services.subscribe = [](const std::string& folder,
                          const std::shared_ptr<EventManagerIface::Events::IEventHandlers>& handlers) {
    // The facade is held as long as the subscription is polled.
    const std::shared_ptr<Vigil::AdminFacade> facade = Vigil::AdminFacade::get();
    Vigil::AdminFacade::EventPollFunction poll =
        facade->eventManagerSubscribe(folder, handlers, {}, {});
    return Vigil::AdminFacade::EventPollFunction([facade, poll = std::move(poll)] { poll(); });
  };
  services.getTask = &VigilManager::getTask;
  services.pause = [] {
    // A pause that a signal cut short starts over.
    while (::sleep(1) != 0) {
    }
    return true;
  };
  return services;
}

}  // namespace VigilManager
