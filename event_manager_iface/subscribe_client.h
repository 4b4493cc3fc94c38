// The client of the event manager's subscription protocol. Commands travel
// over a connection to the business-logic service, addressed to the event
// manager's task (its persistent identifier, cut to 32 bits, as the header's
// task id; 0 as the runtime task id), which forwards them.
//
// The client mirrors its subscriptions in a local subscriber; destroying it
// deletes nothing at the event manager: call DelSubscription first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Loom/protocol/sync_client.h"
#include "Loom/subscribe/file_storage.h"
#include "event_manager_iface/em_trace.h"
#include "event_manager_iface/subscribe_types.h"
#include "event_manager_iface/subscription.h"
#include "spoor/trace.h"

namespace EventManagerIface {

namespace Events {

inline constexpr Loom::protocol::id_t kSubscribeProtocolId = 1415;

// The command stub: one request per call, answered or thrown
// (Loom::protocol::Error). Answers are not looked at here.
class subscribe_protocolCommandsSync {
 public:
  enum Command : Loom::protocol::id_t {
    kAddSubscription = 1,
    kDelSubscription = 2,
    kGetSubscription = 3,
  };

  subscribe_protocolCommandsSync(unsigned long long task_id, unsigned long long runtime_task_id,
                                 Loom::protocol::ISyncClientP client)
      : task_id(task_id), runtime_task_id(runtime_task_id), client(std::move(client)) {}

  void AddSubscription(const Settings::SubscriptionInfo& request,
                       Settings::SubscriptionIdAndError& answer) {
    Send(kAddSubscription, request, answer);
  }
  void DelSubscription(const Settings::SubscriptionId& request, Settings::Error& answer) {
    Send(kDelSubscription, request, answer);
  }
  void GetSubscription(const Settings::SubscriptionAddress& request, Settings::Error& answer) {
    Send(kGetSubscription, request, answer);
  }

  unsigned long long task_id;
  unsigned long long runtime_task_id;
  Loom::protocol::ISyncClientP client;

 private:
  template <class Request, class Answer>
  void Send(Command command, const Request& request, Answer& answer) {
    Loom::protocol::SyncClientHelpers::SendCommand(client, kSubscribeProtocolId, command, task_id,
                                                   runtime_task_id, request, answer);
  }
};

template <class Client>
class subscribe_protocol;

template <>
class subscribe_protocol<Loom::protocol::SyncClient> {
 public:
  subscribe_protocol(unsigned int task_id, unsigned int runtime_task_id,
                     const CommonFiles::Transport::SyncTransportP& transport)
      : client(std::make_shared<Loom::protocol::SyncClient>(transport)),
        commands(task_id, runtime_task_id, client) {}

  Loom::protocol::ISyncClientP client;
  subscribe_protocolCommandsSync commands;
};

}  // namespace Events

namespace Internal {

template <class Protocol>
class SyncSubscribeClientBase {
 public:
  SyncSubscribeClientBase(const CommonFiles::Transport::SyncTransportP& transport,
                          const std::string& address, unsigned long long task_id)
      : protocol_(std::make_shared<Protocol>(static_cast<unsigned int>(task_id), 0u, transport)),
        address_(address) {}

  // Makes the local subscriber over the file storage at `index_path` (none
  // when empty) and drops every stored subscription the event manager no
  // longer knows.
  void init(const std::string& index_path, const std::string& prefix) {
    auto factory = std::make_shared<EventStorageFactory>(
        index_path, std::make_shared<Loom::Subscribe::SyncStorageHandler<Events::Event>>(), prefix);
    subscriber_ = std::make_shared<EventSubscriber>(factory);
    SendAllSubscriptions();
  }

  // Throws Settings::Error (subcode 0) for an error answer; the mirror then
  // stays as it was.
  Settings::SubscriptionIdAndError AddSubscription_impl(bool persistent,
                                                        const std::vector<long long>& task_ids,
                                                        const std::vector<int>& event_types) {
    Settings::SubscriptionInfo request;
    request.filter.task_ids = task_ids;
    request.filter.event_types = event_types;
    request.address = address_;
    request.persistent = persistent;
    Settings::SubscriptionIdAndError answer;
    protocol_->commands.AddSubscription(request, answer);
    if (answer.code != 0) {
      SPOOR_TRACE(detail::EmTrace, spoor::TraceLevel::Error)
          << "Error in create subscription " << answer.description;
      throw Settings::Error(answer.code, answer.description);
    }
    subscriber_->create_subscription(std::make_shared<EventFilter>(task_ids, event_types),
                                     std::make_shared<EventReceiver>(address_), persistent,
                                     answer.id);
    return answer;
  }

  // Throws a copy of an error answer; the mirror then keeps the entry.
  void DelSubscription_impl(const Settings::SubscriptionId& id) {
    Settings::Error answer;
    protocol_->commands.DelSubscription(id, answer);
    if (answer.code != 0) {
      SPOOR_TRACE(detail::EmTrace, spoor::TraceLevel::Error)
          << "Error in delete subscription " << answer.description;
      throw answer;
    }
    subscriber_->delete_subscription(id.id);
  }

  // Drops the subscription locally when the event manager does not know it.
  void GetSubscription_impl(const Settings::SubscriptionAddress& subscription) {
    Settings::Error answer;
    protocol_->commands.GetSubscription(subscription, answer);
    if (answer.code == 0) return;
    SPOOR_TRACE(detail::EmTrace, spoor::TraceLevel::Error)
        << "Error in get subscription " << answer.description;
    SPOOR_TRACE(detail::EmTrace, spoor::TraceLevel::Info)
        << "Delete subscription " << subscription.id;
    subscriber_->delete_subscription(subscription.id);
  }

  void GetAllSubscriptions_impl(std::vector<Settings::SubscriptionId>& ids) {
    std::vector<std::string> held;
    subscriber_->get_all_subscription_ids(held);
    for (const std::string& id : held) ids.emplace_back(id);
  }

  void SendAllSubscriptions() {
    std::vector<std::string> held;
    subscriber_->get_all_subscription_ids(held);
    for (const std::string& id : held) {
      Settings::SubscriptionAddress subscription;
      subscription.id = id;
      subscription.address = address_;
      GetSubscription_impl(subscription);
    }
  }

 private:
  std::shared_ptr<Protocol> protocol_;
  std::string address_;
  // Declared last so that it goes first.
  std::shared_ptr<EventSubscriber> subscriber_;
};

}  // namespace Internal

// Subscriptions that live as long as the event manager keeps them: nothing is
// stored on disk.
template <class Protocol>
class SyncSubscribeClientNotPersistant : private Internal::SyncSubscribeClientBase<Protocol> {
  using Base = Internal::SyncSubscribeClientBase<Protocol>;

 public:
  // Sends nothing.
  SyncSubscribeClientNotPersistant(const CommonFiles::Transport::SyncTransportP& transport,
                                   const std::string& address, unsigned long long task_id)
      : Base(transport, address, task_id) {
    Base::init("", "");
  }

  // The identifier the event manager gave (returned as answered, even when
  // empty; the mirror then holds a generated one). Throws
  // Loom::protocol::Error, Settings::Error or
  // fabric::Serialization::IncompatibleVersionError.
  template <class EventType>
  Settings::SubscriptionId AddSubscription(const std::vector<long long>& task_ids,
                                           const std::vector<EventType>& event_types) {
    const std::vector<int> types(event_types.begin(), event_types.end());
    return static_cast<const Settings::SubscriptionId&>(
        Base::AddSubscription_impl(false, task_ids, types));
  }
  void DelSubscription(const Settings::SubscriptionId& id) { Base::DelSubscription_impl(id); }
  // Appends the mirror's identifiers, ascending.
  void GetAllSubscriptions(std::vector<Settings::SubscriptionId>& ids) {
    Base::GetAllSubscriptions_impl(ids);
  }
};

}  // namespace EventManagerIface
