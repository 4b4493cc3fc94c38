// The event thread's road to the services: the process's admin facade for the
// subscription, the service API for task look-ups.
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
    Vigil::AdminFacade::EventSubscription subscription =
        facade->eventManagerSubscription(folder, handlers, {}, {});
    subscription.poll = [facade, poll = std::move(subscription.poll)] { poll(); };
    return subscription;
  };
  services.getTask = &VigilManager::getTask;
  return services;
}

}  // namespace VigilManager
