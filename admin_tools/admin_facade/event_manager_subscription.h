// Live events for the desktop client: a subscription at the product's event
// manager that owns its own poll loop, its own listening socket
// ("<folder>/event_listener<pid hex><random hex>", mode 0600) and its own
// non-persistent registration, and that delivers every event it admits to
// the caller's handlers during calls of the poll function it hands back.
//
// Threads: eventManagerSubscribe runs on the caller's thread and talks to the
// business-logic service and the event manager; the poll function belongs to
// one thread, which runs every handler call inside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common_files/transport/sync_transport.h"
#include "event_manager_iface/event_handlers.h"
#include "event_manager_iface/event_type.h"

namespace Vigil {

// What a subscription needs of the road to the services; the admin facade is
// one, tests bring their own.
class IEventManagerRoad {
 public:
  virtual ~IEventManagerRoad() = default;
  // A new connection to the business-logic service.
  virtual CommonFiles::Transport::SyncTransportP getBLTransport() = 0;
  // The persistent identifier of the one event-manager task (class 10).
  // Throws std::runtime_error when there is none or more than one.
  virtual std::uint64_t eventManagerTaskId() = 0;
};

// One call waits for network activity on the subscription (or its time-out)
// and handles what came: connections of the event manager, events, their
// acknowledgements. Copies share one subscription, which is deleted at the
// event manager, its poll loop shut down and its socket removed when the
// last copy goes (failures of that teardown are dropped). A call throws what
// a handler threw (the handlers' exception ends the call, not only the
// connection that delivered the event) and the poll loop's Net::Error.
using EventPollFunction = std::function<void()>;

// Subscribes `handlers` for every event whose task is in `task_ids` and whose
// type is in `event_types` (an empty list admits all), the socket made in
// `folder`. Order: socket, business-logic connection, event-manager task,
// registration. Throws what the step that failed threw (the socket's
// CommonFiles::SystemException or Net::Error, the road's errors, the
// refusal's EventManagerIface::Settings::Error, the protocol's
// Loom::protocol::Error); what was built is released again then: no socket
// file and no registration stay behind.
EventPollFunction eventManagerSubscribe(
    IEventManagerRoad& road, const std::string& folder,
    const std::shared_ptr<EventManagerIface::Events::IEventHandlers>& handlers,
    const std::vector<std::int64_t>& task_ids,
    const std::vector<EventManagerIface::EventTypeEnum::Type>& event_types);

}  // namespace Vigil
