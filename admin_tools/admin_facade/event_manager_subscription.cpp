// The facade's live events: one subscription owns its poll loop, its
// listening socket and its registration at the event manager, built in that
// order and released in reverse.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Loom/protocol/task_protocol.h"
#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/debug_timing.h"
#include "event_manager_iface/event_listener_client.h"
#include "libnet/poll_loop.h"

namespace Vigil {

namespace {

// The listening socket's name before the process id and the random part.
constexpr const char* kListenerPrefix = "event_listener";

class EventManagerListener {
 public:
  EventManagerListener(AdminFacade& facade, const std::string& folder,
                       const std::shared_ptr<EventManagerIface::Events::IEventHandlers>& handlers,
                       const std::vector<std::int64_t>& task_ids,
                       const std::vector<EventManagerIface::EventTypeEnum::Type>& event_types)
      : poller_(std::make_shared<Net::Manager>()) {
    // A handler's exception must end the poll call that ran it. The
    // connection's server would only answer it and read on, so it is raised
    // again out of the loop itself.
    std::weak_ptr<Net::Manager> loop = poller_;
    listener_ = std::make_shared<EventManagerIface::AsyncEventListenerClient>(
        poller_, folder, kListenerPrefix, handlers, [loop](std::exception_ptr error) {
          if (auto manager = loop.lock()) Net::RaiseOnLoop(*manager, std::move(error));
        });
    const CommonFiles::Transport::SyncTransportP transport = facade.getBLTransport();
    const AdminFacade::TaskP task = facade.getSingleTask(BLIface::Task::TaskClass::EventManager);
    // Cut to the 32 bits the request header carries, a larger id would
    // register the socket at another task.
    const std::uint64_t task_id = Loom::protocol::CheckedTaskId(
        static_cast<unsigned long long>(task->GetPersistentTaskId().Id()), "task id");
    subscriber_ = std::make_shared<EventManagerIface::SyncSubscribeClientNotPersistent>(
        transport, listener_, task_id);
    const std::vector<long long> tasks(task_ids.begin(), task_ids.end());
    id_ = subscriber_->AddSubscription(tasks, event_types);
  }

  ~EventManagerListener() {
    try {
      subscriber_->DelSubscription(id_);
      poller_->Shutdown();
    } catch (...) {
      // The event manager drops a subscriber it cannot reach by itself.
    }
  }

  EventManagerListener(const EventManagerListener&) = delete;
  EventManagerListener& operator=(const EventManagerListener&) = delete;

  void poll() { poller_->Start(true); }
  // Wakes the loop through its pipe; a stopped loop stays stopped.
  std::function<void()> stopper() const {
    std::weak_ptr<Net::Manager> loop = poller_;
    return [loop] {
      if (auto manager = loop.lock()) manager->Stop();
    };
  }

 private:
  std::shared_ptr<Net::Manager> poller_;
  std::shared_ptr<EventManagerIface::IAsyncEventListenerClient> listener_;
  std::shared_ptr<EventManagerIface::SyncSubscribeClientNotPersistent> subscriber_;
  EventManagerIface::Settings::SubscriptionId id_;
};

}  // namespace

AdminFacade::EventPollFunction AdminFacade::eventManagerSubscribe(
    const std::string& folder,
    const std::shared_ptr<EventManagerIface::Events::IEventHandlers>& handlers,
    const std::vector<std::int64_t>& task_ids,
    const std::vector<EventManagerIface::EventTypeEnum::Type>& event_types) {
  return eventManagerSubscription(folder, handlers, task_ids, event_types).poll;
}

AdminFacade::EventSubscription AdminFacade::eventManagerSubscription(
    const std::string& folder,
    const std::shared_ptr<EventManagerIface::Events::IEventHandlers>& handlers,
    const std::vector<std::int64_t>& task_ids,
    const std::vector<EventManagerIface::EventTypeEnum::Type>& event_types) {
  DebugTiming timing("eventManagerSubscribe");
  auto listener =
      std::make_shared<EventManagerListener>(*this, folder, handlers, task_ids, event_types);
  return EventSubscription([listener] { listener->poll(); }, listener->stopper());
}

}  // namespace Vigil
