// The receiving side of an application that follows the product's events:
// a listening socket whose connections feed the application's IEventHandlers
// (AsyncEventListenerClient), and the registration of that socket at the
// event manager as a subscription that lives only as long as the event
// manager keeps it (SyncSubscribeClientNotPersistent).
//
// Calling order: make the listener first (the subscription client reads its
// address, and the event manager may connect as soon as AddSubscription is
// sent), run the poller for connections to be accepted and events handled,
// and call DelSubscription before the listener goes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "event_manager_iface/async_client_event_listener.h"
#include "event_manager_iface/event_handlers.h"
#include "event_manager_iface/event_type.h"
#include "event_manager_iface/subscribe_client.h"

namespace EventManagerIface {

class IAsyncEventListenerClient {
 public:
  // The socket's path.
  virtual std::string GetListenAddr() const = 0;
  virtual ~IAsyncEventListenerClient() = default;
};

class AsyncEventListenerClient : public IAsyncEventListenerClient {
 public:
  using Handler = Events::ClientEventHandler<Events::IEventHandlers>;

  // Listens at once on "<folder>/<prefix><pid hex><random hex>", watched by
  // `poller`; every accepted connection feeds `handlers` (see
  // ClientEventHandler for `on_failure`). Throws what the listener throws
  // (CommonFiles::FolderError for the folder, CommonFiles::SystemException
  // for a name, Net::Error for the socket); nothing is left listening then.
  AsyncEventListenerClient(const std::shared_ptr<Net::IPoller>& poller, const std::string& folder,
                           const std::string& prefix,
                           const std::shared_ptr<Events::IEventHandlers>& handlers,
                           Handler::FailureSink on_failure = {})
      : listener_(std::make_shared<AsyncClientEventListener<Handler>>(
            poller, folder, prefix, std::make_shared<Handler>(handlers, std::move(on_failure)))) {}

  std::string GetListenAddr() const override { return listener_->get_listen_addr(); }

  // Stops accepting and removes the socket file; connections accepted
  // earlier live on with the poller.
  ~AsyncEventListenerClient() override = default;

 private:
  std::shared_ptr<AsyncClientEventListener<Handler>> listener_;
};

// Registers a listener's address for every event a filter admits. Sends
// nothing when made or destroyed.
class SyncSubscribeClientNotPersistent {
 public:
  using Client = SyncSubscribeClientNotPersistant<Events::subscribe_protocol<Loom::protocol::SyncClient>>;

  // Addresses the event manager's task `task_id` (its low 32 bits, runtime
  // task 0) over `transport` with the listener's address as the subscriber.
  SyncSubscribeClientNotPersistent(const CommonFiles::Transport::SyncTransportP& transport,
                                   const std::shared_ptr<IAsyncEventListenerClient>& listener,
                                   unsigned long long task_id)
      : client_(std::make_shared<Client>(transport, listener->GetListenAddr(), task_id)) {}

  // Empty lists admit every task, respectively every event type. Throws
  // Settings::Error for a refusal, the protocol client's errors unchanged.
  Settings::SubscriptionId AddSubscription(const std::vector<long long>& task_ids,
                                           const std::vector<EventTypeEnum::Type>& event_types) {
    return client_->AddSubscription(task_ids, event_types);
  }
  // Throws Settings::Error for a refusal.
  void DelSubscription(const Settings::SubscriptionId& id) { client_->DelSubscription(id); }

 private:
  std::shared_ptr<Client> client_;
};

}  // namespace EventManagerIface
