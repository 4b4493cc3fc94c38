/*
 * Answers the commands that add, delete and look up event subscriptions, and sends events to each
 * subscriber from a thread of its own. Serve records a subscription and starts a Deliverer, whose
 * thread runs Deliver: first the scripted events, then those that Publish queues. One mutex guards
 * the subscriptions, queues, flags and counters, and changed_ wakes the threads when a queue or
 * stop flag changes. SetDelivery, RefuseNext and AnswerOldVersionNext shape later commands, so
 * they must be called before the command they are meant for.
 */
#include "standins/event_manager.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "Loom/protocol/sync_client.h"
#include "event_manager_iface/event_protocol.h"
#include "event_manager_iface/subscribe_client.h"
#include "libnet/sync_transport.h"
#include "standins/payload_io.h"
#include "standins/product_model.h"
#include "Loom/events/framework_events.h"

namespace Standins {

namespace {

namespace C = EventManagerIface::Events;

// An answer of an older event manager: its version entry alone.
struct OldVersionAnswer {
  FABRIC_STRUCT(OldVersionAnswer, (1, 0))
};

}  // namespace

EventManagerService::EventManagerService(unsigned long long task_id)
    : task_id_(static_cast<unsigned int>(task_id)) {}

// The deliverers are moved to a local list so that the joins run without the mutex, which each
// thread needs in order to finish. Splicing moves list nodes without relocating them, so the
// pointers held by the threads stay valid.
EventManagerService::~EventManagerService() {
  std::list<Deliverer> deliverers;
  {
    CommonFiles::MutexLock lock(mutex_);
    for (auto& deliverer : deliverers_) deliverer.stop = true;
    deliverers.splice(deliverers.end(), deliverers_);
  }
  changed_.SignalAll();
  for (auto& deliverer : deliverers)
    if (deliverer.thread.joinable()) deliverer.thread.join();
}

std::optional<fabric::Serialization::ContainerPtr> EventManagerService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>&) {
  // No value means the command is not for this service, either by protocol or by task.
  if (command.protocol_id != C::kSubscribeProtocolId || command.task_id != task_id_)
    return std::nullopt;
  CommonFiles::MutexLock lock(mutex_);
  std::optional<EMS::Error> refusal;
  // A refusal serves once: it is removed as the next command with its id arrives, and later ones
  // are handled normally.
  if (auto found = refusals_.find(command.id); found != refusals_.end()) {
    refusal = found->second;
    refusals_.erase(found);
  }
  switch (command.id) {
    case C::subscribe_protocolCommandsSync::kAddSubscription: {
      const auto request = Read<EMS::SubscriptionInfo>(command);
      if (refusal) {
        EMS::SubscriptionIdAndError answer;
        // Fills only the error part of the answer; the id keeps its default.
        static_cast<EMS::Error&>(answer) = *refusal;
        return Write(answer);
      }
      // Read and reset in one step. A refused command has returned above, so the flag then waits
      // for the next accepted subscription.
      const bool old_version = std::exchange(old_version_next_, false);
      Subscription subscription;
      subscription.id = old_version ? std::string() : "standin-" + std::to_string(next_id_++);
      subscription.info = request;
      subscription.header_task_id = command.task_id;
      subscription.header_runtime_id = command.runtime_task_id;
      subscriptions_[subscription.id] = subscription;
      // The thread keeps a raw pointer to this element, which a std::list leaves in place as
      // others are added.
      deliverers_.emplace_back();
      Deliverer* deliverer = &deliverers_.back();
      deliverer->id = subscription.id;
      deliverer->open = !delivery_.close;
      // The thread gets its own copy of delivery_, so a later SetDelivery changes new
      // subscriptions only. Since `open` is set before the start, Publish skips a deliverer that
      // closes after its script.
      deliverer->thread =
          std::thread(&EventManagerService::Deliver, this, deliverer, request.address, delivery_);
      changed_.SignalAll();
      // The subscription is recorded and its delivery runs even though the answer carries no id.
      if (old_version) return Write(OldVersionAnswer());
      EMS::SubscriptionIdAndError answer;
      answer.id = subscription.id;
      return Write(answer);
    }
    case C::subscribe_protocolCommandsSync::kDelSubscription: {
      const auto request = Read<EMS::SubscriptionId>(command);
      if (refusal) return Write(*refusal);
      if (subscriptions_.erase(request.id) == 0)
        return Write(EMS::Error(1, "no such subscription"));
      deleted_.push_back(request.id);
      // Only flags the thread to stop; the element stays in the list until the destructor joins
      // it.
      for (auto& deliverer : deliverers_)
        if (deliverer.id == request.id) deliverer.stop = true;
      changed_.SignalAll();
      return Write(EMS::Error());
    }
    case C::subscribe_protocolCommandsSync::kGetSubscription: {
      const auto request = Read<EMS::SubscriptionAddress>(command);
      if (refusal) return Write(*refusal);
      const auto found = subscriptions_.find(request.id);
      // Both the id and the address must match; a known id with another address is answered as
      // unknown.
      if (found == subscriptions_.end() || found->second.info.address != request.address)
        return Write(EMS::Error(1, "no such subscription"));
      return Write(EMS::Error());
    }
    default:
      return std::nullopt;
  }
}

// With events A and B and a stream of 3, the subscriber gets A, B, B, B, B: the script once, then
// its last event three more times. Unless the delivery closes there, the thread goes on to wait
// for published events.
void EventManagerService::Deliver(Deliverer* deliverer, std::string address, Delivery delivery) {
  try {
    auto client = std::make_shared<Loom::protocol::SyncClient>(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(address), -1));
    // Sends without the mutex and takes it only to count the event and read the stop flag, so a
    // stop set during a send ends the delivery after that event.
    auto send = [&](const ScriptedEvent& event) {
      client->SendEvent(C::kEventProtocolId, event.event_id, event.task_id,
                        event.runtime_task_id, event.payload);
      CommonFiles::MutexLock lock(mutex_);
      ++delivered_;
      changed_.SignalAll();
      return !deliverer->stop;
    };
    bool going = true;
    for (const ScriptedEvent& event : delivery.events)
      if (going) going = send(event);
    if (!delivery.events.empty())
      for (std::uint64_t i = 0; going && i < delivery.stream; ++i) going = send(delivery.events.back());
    CommonFiles::MutexLock lock(mutex_);
    // A stop wins over queued events, which are then dropped.
    while (going && !delivery.close) {
      while (!deliverer->stop && deliverer->live.empty()) changed_.Wait(mutex_);
      if (deliverer->stop) break;
      // The event is taken out before unlocking, so that Publish and Serve can work on the queue
      // and flags during a slow send.
      const ScriptedEvent event = std::move(deliverer->live.front());
      deliverer->live.pop_front();
      lock.unlock();
      going = send(event);
      lock.lock();
    }
    deliverer->open = false;
    deliverer->live.clear();
  } catch (const std::exception& e) {
    // The subscriber went away or refused an event: its delivery ends.
    std::fprintf(stderr, "stand-in event manager: delivery to %s ended: %s\n", address.c_str(),
                 e.what());
    // Leaving the try block has released its lock, so the mutex can be taken again here. Clearing
    // `open` keeps Publish from filling a queue that has no reader.
    CommonFiles::MutexLock lock(mutex_);
    deliverer->open = false;
    deliverer->live.clear();
  }
}

void EventManagerService::Publish(const ScriptedEvent& event) {
  // An empty list admits everything, and both lists must admit the event: tasks {3} with no types
  // passes every event of task 3 and none of task 4.
  const auto admits = [&event](const EMS::FilterIds& filter) {
    const auto task = static_cast<long long>(event.task_id);
    const auto type = static_cast<int>(event.event_id);
    return (filter.task_ids.empty() ||
            std::find(filter.task_ids.begin(), filter.task_ids.end(), task) !=
                filter.task_ids.end()) &&
           (filter.event_types.empty() ||
            std::find(filter.event_types.begin(), filter.event_types.end(), type) !=
                filter.event_types.end());
  };
  CommonFiles::MutexLock lock(mutex_);
  for (auto& deliverer : deliverers_) {
    if (deliverer.stop || !deliverer.open) continue;
    const auto subscription = subscriptions_.find(deliverer.id);
    if (subscription == subscriptions_.end() || !admits(subscription->second.info.filter)) continue;
    deliverer.live.push_back(event);
  }
  // All the threads wait on the same condition, so each wakes and looks at its own queue.
  changed_.SignalAll();
}

void EventManagerService::SetDelivery(const Delivery& delivery) {
  CommonFiles::MutexLock lock(mutex_);
  delivery_ = delivery;
}

void EventManagerService::RefuseNext(id_t command, const EMS::Error& error) {
  CommonFiles::MutexLock lock(mutex_);
  // A second refusal set for the same command before it arrives replaces the first.
  refusals_[command] = error;
}

void EventManagerService::AnswerOldVersionNext() {
  CommonFiles::MutexLock lock(mutex_);
  old_version_next_ = true;
}

std::vector<EventManagerService::Subscription> EventManagerService::Subscriptions() const {
  CommonFiles::MutexLock lock(mutex_);
  std::vector<Subscription> result;
  for (const auto& [id, subscription] : subscriptions_) result.push_back(subscription);
  return result;
}

std::vector<std::string> EventManagerService::Deleted() const {
  CommonFiles::MutexLock lock(mutex_);
  return deleted_;
}

std::uint64_t EventManagerService::Delivered() const {
  CommonFiles::MutexLock lock(mutex_);
  return delivered_;
}

// Polls about every 5 ms without holding the mutex, so `done` may call the locking getters such as
// Delivered. It is tested before the deadline, hence at least once even with a limit of zero.
bool EventManagerService::WaitFor(const std::function<bool(const EventManagerService&)>& done,
                                  std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done(*this)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Starts the first task of the event-manager class and binds the service to its id, the only task
// whose commands Serve accepts.
std::shared_ptr<EventManagerService> StartEventManager(ProductModel& model) {
  for (const auto& task : model.Tasks()) {
    if (task.Class != BLIface::Task::TaskClass::EventManager) continue;
    const unsigned long long id = task.TaskId.Id;
    unsigned long long runtime_id = 0;
    model.Start(id, runtime_id);
    return std::make_shared<EventManagerService>(id);
  }
  throw std::logic_error("the product has no event-manager task");
}

}  // namespace Standins
