// The subscriptions of one process: for each identifier a filter that says
// which messages it wants, a receiver that takes them and, for a persistent
// subscription, a storage that queues what the receiver did not take.
//
// The subscriber hands each message to the receivers of the matching
// subscriptions on the caller's thread. For a persistent subscription a
// refused message is queued, and a queue is delivered in order before
// anything newer, stopping at the first refusal.
//
// Template parameters:
//   Message   the message type (held through shared_ptr)
//   Filter    static match(message, filter), serialize(filter, bytes),
//             deserialize(bytes, filter)
//   Receiver  messageReceived(message) -> bool, serialize, deserialize
//   Storage   a storage of file_storage.h
//   Id        the identifier type; IdGen::generate() draws a new one
//   Policy    a scoped lock; the framework's policy is one mutex
//             per process, held for whole operations, deliveries included.
//             The receivers are the framework's own classes, which only
//             record or trace, never a caller's callback.
#pragma once

#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Loom/subscribe/file_storage.h"
#include "common_files/exception.h"
#include "spoor/trace.h"

namespace Loom::Subscribe {

template <class Message, class Filter, class Receiver, class Storage, class Id, class IdGen,
          class Policy>
class SubscriberBase {
 public:
  using MessagePtr = std::shared_ptr<Message>;
  using FilterP = std::shared_ptr<Filter>;
  using ReceiverP = std::shared_ptr<Receiver>;
  using StorageP = std::shared_ptr<Storage>;
  using FactoryP = std::shared_ptr<IStorageFactory<Storage, Id>>;

  struct SubscriptionData {
    FilterP filter;
    ReceiverP receiver;
    StorageP storage;  // empty for a non-persistent subscription
    bool persistent = false;
  };

  // Loads every subscription the factory's storages hold; one that cannot be
  // loaded is traced and its storage deleted.
  explicit SubscriberBase(FactoryP factory) : factory_(std::move(factory)) {
    Policy lock;
    std::map<Id, StorageP> storages;
    factory_->fill_storages(storages);
    for (auto& [id, storage] : storages) {
      auto data = std::make_shared<SubscriptionData>();
      try {
        load(storage, data->filter, data->receiver);
      } catch (const CommonFiles::Exception& e) {
        SPOOR_TRACE(detail::SubscribeTrace, spoor::TraceLevel::Error)
            << "can't load subscription " << id << " " << e.what();
        factory_->delete_storage(id);
        continue;
      }
      data->storage = storage;
      data->persistent = true;
      subscriptions_[id] = data;
    }
  }

  virtual ~SubscriberBase() {
    SPOOR_TRACE(detail::SubscribeTrace, spoor::TraceLevel::Debug) << "~SubscriberBase";
    while (wait_write_finish()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  SubscriberBase(const SubscriberBase&) = delete;
  SubscriberBase& operator=(const SubscriberBase&) = delete;

  virtual void messageReceived(const MessagePtr& message) = 0;

  // Registers a subscription under `wanted` (or a fresh identifier when it is
  // empty) and returns the identifier. A wanted identifier that is taken, or
  // that cannot name a storage folder, throws std::runtime_error.
  Id create_subscription(const FilterP& filter, const ReceiverP& receiver, bool persistent,
                         const Id& wanted) {
    Policy lock;
    for (;;) {
      const Id id = wanted.empty() ? IdGen::generate() : wanted;
      if (!wanted.empty() && (subscriptions_.count(id) || !IsValidSubscriptionId(id)))
        throw std::runtime_error("attemp to use incorrect subscription id\n");
      if (subscriptions_.count(id) || !IsValidSubscriptionId(id)) continue;
      auto data = std::make_shared<SubscriptionData>();
      data->filter = filter;
      data->receiver = receiver;
      data->persistent = persistent;
      if (persistent) data->storage = factory_->create_storage(id);
      subscriptions_[id] = data;
      if (persistent) save(data->storage, filter, receiver);
      return id;
    }
  }

  bool delete_subscription(const Id& id) {
    Policy lock;
    auto it = subscriptions_.find(id);
    if (it == subscriptions_.end()) return false;
    if (it->second->persistent) factory_->delete_storage(id);
    subscriptions_.erase(it);
    return true;
  }

  void get_all_subscription_ids(std::vector<Id>& ids) {
    Policy lock;
    ids.clear();
    for (const auto& [id, data] : subscriptions_) ids.push_back(id);
  }

  // Throws CommonFiles::Exception "can't read data from storage".
  void load(const StorageP& storage, FilterP& filter, ReceiverP& receiver) {
    try {
      std::vector<unsigned char> bytes;
      storage->read_data("filter", bytes);
      Filter::deserialize(bytes, filter);
      storage->read_data("receiver", bytes);
      Receiver::deserialize(bytes, receiver);
    } catch (const std::exception&) {
      CF_THROW(CommonFiles::Exception, "can't read data from storage");
    }
  }

  void save(const StorageP& storage, const FilterP& filter, const ReceiverP& receiver) {
    std::vector<unsigned char> bytes;
    Filter::serialize(filter, bytes);
    storage->write_data("filter", bytes);
    Receiver::serialize(receiver, bytes);
    storage->write_data("receiver", bytes);
  }

  bool wait_write_finish() {
    Policy lock;
    for (const auto& [id, data] : subscriptions_) {
      if (data->persistent && data->storage && data->storage->write_in_progress()) {
        SPOOR_TRACE(detail::SubscribeTrace, spoor::TraceLevel::Debug)
            << "subscription " << id << " use_count " << data->storage.use_count();
        return true;
      }
    }
    return false;
  }

 protected:
  virtual void send_undelivered_impl(const Id& id, const ReceiverP& receiver,
                                     const StorageP& storage) = 0;

  FactoryP factory_;
  std::map<Id, std::shared_ptr<SubscriptionData>> subscriptions_;
};

template <class Message, class Filter, class Receiver, class Storage, class Id, class IdGen,
          class Policy>
class SyncSubscriber
    : public SubscriberBase<Message, Filter, Receiver, Storage, Id, IdGen, Policy> {
  using Base = SubscriberBase<Message, Filter, Receiver, Storage, Id, IdGen, Policy>;

 public:
  using typename Base::FactoryP;
  using typename Base::MessagePtr;
  using typename Base::ReceiverP;
  using typename Base::StorageP;

  explicit SyncSubscriber(FactoryP factory) : Base(std::move(factory)) {}

  void messageReceived(const MessagePtr& message) override {
    Policy lock;
    for (const auto& [id, data] : this->subscriptions_) {
      if (!Filter::match(message, data->filter)) continue;
      if (data->persistent)
        messageReceived_impl(message, id, data->receiver, data->storage);
      else
        data->receiver->messageReceived(message);  // a refusal loses the message
    }
  }

  // A new message never overtakes queued ones.
  void messageReceived_impl(const MessagePtr& message, const Id& id, const ReceiverP& receiver,
                            const StorageP& storage) {
    if (storage->is_undelivered_messages()) {
      storage->rotate();
      storage->write_message(message);
      send_undelivered_impl(id, receiver, storage);
    } else if (!receiver->messageReceived(message)) {
      storage->write_message(message);
    }
  }

 protected:
  void send_undelivered_impl(const Id&, const ReceiverP& receiver,
                             const StorageP& storage) override {
    if (!storage->is_undelivered_messages()) return;
    std::set<std::string> names;
    storage->get_all_undelivered(names);
    for (const std::string& name : names) {
      MessagePtr queued;
      try {
        storage->read_message(name, queued);
      } catch (const std::exception& e) {
        // A message that cannot be read would block the queue for good.
        SPOOR_TRACE(detail::SubscribeTrace, spoor::TraceLevel::Error)
            << "dropping unreadable message " << name << ": " << e.what();
        storage->delete_message(name);
        continue;
      }
      if (!receiver->messageReceived(queued)) return;
      storage->delete_message(name);
    }
  }
};

}  // namespace Loom::Subscribe
