// Filters and receivers of event subscriptions, and the one instantiation of
// the subscription framework that the system uses.
//
// Byte form of a filter (host byte order, little-endian here):
//   0        1   1 for a match-all filter, which ends there; 0 otherwise
//   1        4   L1 = 8 x the number of task ids (u32)
//   5        L1  the task ids, i64 each
//   5+L1     4   L2 = 4 x the number of event types (u32)
//   9+L1     L2  the event types, i32 each
// Byte form of a receiver: the address's bytes, no length, no terminator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Loom/subscribe/file_storage.h"
#include "Loom/subscribe/string_id_generator.h"
#include "Loom/subscribe/subscriber.h"
#include "Loom/subscribe/thread_safe_policy.h"
#include "common_files/ipc_mutex.h"
#include "event_manager_iface/typed_events.h"

namespace EventManagerIface {

template <class Message>
class Filter;

// An empty list admits every value of its kind; a filter of two empty lists
// admits everything.
template <>
class Filter<Events::Event> {
 public:
  using FilterP = std::shared_ptr<Filter>;

  Filter() = default;
  Filter(const std::vector<long long>& task_ids, const std::vector<int>& event_types)
      : task_ids_(task_ids), event_types_(event_types),
        match_all_(task_ids.empty() && event_types.empty()) {}

  static bool match(const std::shared_ptr<Events::Event>& event, const FilterP& filter);
  static bool match(long long task_id, int event_type, const FilterP& filter);
  template <class T>
  static bool check(const std::vector<T>& list, const T& value) {
    if (list.empty()) return true;
    for (const T& item : list)
      if (item == value) return true;
    return false;
  }

  static void serialize(const FilterP& filter, std::vector<unsigned char>& bytes);
  // Throws std::runtime_error for bytes shorter than they declare; never
  // reads past their end.
  static void deserialize(const std::vector<unsigned char>& bytes, FilterP& filter);

  const std::vector<long long>& task_ids() const { return task_ids_; }
  const std::vector<int>& event_types() const { return event_types_; }
  bool match_all() const { return match_all_; }

 private:
  std::vector<long long> task_ids_;
  std::vector<int> event_types_;
  bool match_all_ = true;
};

template <class Message>
class Receiver;

// Records the subscriber's address; takes every event (the events reach the
// subscriber's program through its listening socket).
template <>
class Receiver<Events::Event> {
 public:
  using ReceiverP = std::shared_ptr<Receiver>;

  explicit Receiver(const std::string& address) : address_(address) {}

  bool messageReceived(const std::shared_ptr<Events::Event>& event);

  static void serialize(const ReceiverP& receiver, std::vector<unsigned char>& bytes);
  static void deserialize(const std::vector<unsigned char>& bytes, ReceiverP& receiver);

  const std::string& address() const { return address_; }

 private:
  std::string address_;
};

using EventFilter = Filter<Events::Event>;
using EventReceiver = Receiver<Events::Event>;
using EventStorage = Loom::Subscribe::SyncFileStorage<Events::Event>;
using EventStorageFactory =
    Loom::Subscribe::FileStorageFactory<Events::Event, Loom::Subscribe::SyncFileStorage>;
using EventSubscriber =
    Loom::Subscribe::SyncSubscriber<Events::Event, EventFilter, EventReceiver, EventStorage,
                                    std::string, Loom::Subscribe::StringIdGenerator,
                                    Loom::Subscribe::ThreadSafePolicy<CommonFiles::Ipc::CMutex>>;

}  // namespace EventManagerIface

namespace Loom::Subscribe {

// Stored messages are binary events.
template <>
struct MessageCodec<EventManagerIface::Events::Event> {
  static std::vector<unsigned char> Encode(
      const std::shared_ptr<EventManagerIface::Events::Event>& event);
  // Throws std::runtime_error for bytes that hold no event, and the
  // decoder's errors (event_codec.h) for bytes that hold a broken one.
  static std::shared_ptr<EventManagerIface::Events::Event> Decode(
      const std::vector<unsigned char>& bytes);
};

}  // namespace Loom::Subscribe
