// The stand-in event manager, behind the product's class-10 task: it answers
// the subscription commands (add, delete, get; protocol 1415) that the
// business-logic socket forwards to that task, records each subscription's
// filter and address, then connects to the subscriber's socket and delivers
// the scripted events there (or a steady stream), keeping the connection open
// until the subscription is deleted, or closing it when scripted to. Live
// events (Publish) follow the scripted ones on every open delivery whose
// filter admits them.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Loom/protocol/payload.h"
#include "common_files/mutex.h"
#include "event_manager_iface/subscribe_types.h"
#include "standins/standin_server.h"

namespace Standins {

namespace EMS = EventManagerIface::Settings;

// One event as it goes out: the event protocol's request identifiers and the
// payload container.
struct ScriptedEvent {
  id_t event_id = 0;
  id_t task_id = 0;
  id_t runtime_task_id = 0;
  fabric::Serialization::ConstContainerPtr payload;

  template <class Payload>
  static ScriptedEvent Of(id_t event_id, const Payload& payload, id_t task_id = 0) {
    auto container = Loom::protocol::create_container();
    Loom::protocol::def_serialize(payload, container);
    return ScriptedEvent{event_id, task_id, 0, container};
  }
};

// What every new subscriber gets.
struct Delivery {
  std::vector<ScriptedEvent> events;  // sent first, in order
  std::uint64_t stream = 0;           // then this many copies of the last event
  bool close = false;                 // then close instead of waiting for the deletion
};

class EventManagerService : public IService {
 public:
  struct Subscription {
    std::string id;
    EMS::SubscriptionInfo info;
    id_t header_task_id = 0;    // as the request header carried it
    id_t header_runtime_id = 0;
  };

  // Takes the subscription commands addressed to task `task_id` (its low 32
  // bits, as the header carries them).
  explicit EventManagerService(unsigned long long task_id);
  // Closes every delivery connection and joins its thread.
  ~EventManagerService() override;

  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  void SetDelivery(const Delivery& delivery);
  // Queues `event` for every current subscriber whose filter admits its task
  // identifier and event type (an empty list admits all) and whose delivery
  // is still open; returns at once, each delivery sends in its own order.
  void Publish(const ScriptedEvent& event);
  // The next answer to `command` (1 add, 2 delete, 3 get) carries `error`.
  void RefuseNext(id_t command, const EMS::Error& error);
  // The next add is answered with a bare version 1.0 structure.
  void AnswerOldVersionNext();

  std::vector<Subscription> Subscriptions() const;  // those not deleted
  std::vector<std::string> Deleted() const;         // identifiers, in order
  // Events delivered and acknowledged with status 0, over all subscribers.
  std::uint64_t Delivered() const;

  // Wait until the predicate over this service holds; false after `limit`.
  bool WaitFor(const std::function<bool(const EventManagerService&)>& done,
               std::chrono::milliseconds limit) const;

 private:
  struct Deliverer {
    std::string id;
    bool stop = false;
    bool open = true;                // takes live events
    std::list<ScriptedEvent> live;   // published, not sent yet
    std::thread thread;
  };

  void Deliver(Deliverer* deliverer, std::string address, Delivery delivery);

  const id_t task_id_;
  mutable CommonFiles::Mutex mutex_;
  mutable CommonFiles::CondVar changed_;
  std::map<std::string, Subscription> subscriptions_ GUARDED_BY(mutex_);
  std::vector<std::string> deleted_ GUARDED_BY(mutex_);
  std::map<id_t, EMS::Error> refusals_ GUARDED_BY(mutex_);
  bool old_version_next_ GUARDED_BY(mutex_) = false;
  Delivery delivery_ GUARDED_BY(mutex_);
  std::list<Deliverer> deliverers_ GUARDED_BY(mutex_);
  std::uint64_t next_id_ GUARDED_BY(mutex_) = 1;
  std::uint64_t delivered_ GUARDED_BY(mutex_) = 0;
};

class ProductModel;

// Starts the model's event-manager task (class 10) and makes the service
// behind it.
std::shared_ptr<EventManagerService> StartEventManager(ProductModel& model);

}  // namespace Standins
