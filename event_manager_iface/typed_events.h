// Typed product events and their binary form.
//
// A typed event binds one event identifier to its payload structure and
// carries the envelope beside it. One class template serves every row of the
// event table; the codec (event_codec.h) is the only place that creates typed
// events from data. Events are immutable and owned only through shared
// pointers; generic code holds them as Events::Event.
//
// The binary event is two binary containers back to back, without separator
// or length field: the envelope, then the payload.
//
//   offset  size  content (big-endian)
//   0       8     entry count of the envelope: 4
//   8       16    tag 2, type 7 (i64), TaskId
//   24      16    tag 3, type 7, RuntimeTaskId
//   40      16    tag 4, type 7, EventTypeId
//   56      28    tag 0xFF00, type 13: array of two u16, version 1.1
//   84      ...   the payload container, its version 1.0 last
//
// Every field of the envelope has a fixed width, so a serialized envelope is
// always 84 bytes and a reader splits at that length.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "event_manager_iface/event_payloads.h"
#include "event_manager_iface/event_type.h"
#include "Loom/protocol/payload.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/struct_decl.h"

namespace EventManagerIface {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;

using Bytes = std::vector<unsigned char>;
using BytesPtr = std::shared_ptr<Bytes>;

// The envelope: which task sent the event and which event it is. Version 1.1;
// the three fields are read only from an envelope of minor version 1 or more
// (an envelope of 1.0 leaves them 0 and so names no event).
struct ProtocolEventBase {
  long long TaskId = 0;
  long long RuntimeTaskId = 0;
  long long EventTypeId = 0;

  FABRIC_STRUCT(ProtocolEventBase, (1, 1), FABRIC_FIELD_N(TaskId, 2).SinceMinor(1),
                FABRIC_FIELD_N(RuntimeTaskId, 3).SinceMinor(1),
                FABRIC_FIELD_N(EventTypeId, 4).SinceMinor(1))
};

// An event as two containers, envelope and payload, shared (not copied).
class EventContainer {
 public:
  EventContainer(fabric::Serialization::ContainerPtr base_data,
                 fabric::Serialization::ContainerPtr event_data)
      : base_data_(std::move(base_data)), event_data_(std::move(event_data)) {}
  fabric::Serialization::ContainerPtr BaseData() const { return base_data_; }
  fabric::Serialization::ContainerPtr EventData() const { return event_data_; }

 private:
  fabric::Serialization::ContainerPtr base_data_;
  fabric::Serialization::ContainerPtr event_data_;
};

// An event as two byte vectors, envelope and payload; either may be empty.
class EventBinContainer {
 public:
  // Shares the two vectors as they are.
  EventBinContainer(BytesPtr base_data, BytesPtr event_data)
      : base_data_(std::move(base_data)), event_data_(std::move(event_data)) {}
  // Splits a whole binary event into two new vectors at the envelope's
  // length; a vector not longer than that leaves both parts empty. The bytes
  // are not parsed here.
  explicit EventBinContainer(const BytesPtr& whole);

  BytesPtr BaseData() const { return base_data_; }
  BytesPtr EventData() const { return event_data_; }
  // The whole binary event in a new vector; empty when a part is missing.
  BytesPtr Data() const;

  // Length of a serialized envelope, measured once per process (84).
  static int BaseContainerSize();

 private:
  BytesPtr base_data_;
  BytesPtr event_data_;
};

namespace Events {

// The root of every typed event.
class Event {
 public:
  virtual long long TaskId() const = 0;
  virtual long long RuntimeTaskId() const = 0;
  virtual std::uint64_t EventTypeId() const = 0;
  virtual ~Event() = default;
};

using EventPtr = std::shared_ptr<Event>;

}  // namespace Events

class IEventBase : public Events::Event {
 public:
  virtual EventTypeEnum::Type GetType() = 0;
  virtual std::shared_ptr<EventContainer> Serialize() = 0;
  virtual std::shared_ptr<EventBinContainer> SerializeBin() = 0;
};

// Conversions between the forms of an event; see event_codec.h for the five
// instances. An empty pointer in gives an empty pointer out.
template <class Decoded, class Encoded>
std::shared_ptr<Encoded> SerializeEvent(std::shared_ptr<Decoded> decoded);
template <class Decoded, class Encoded>
std::shared_ptr<Decoded> DeserializeEvent(std::shared_ptr<Encoded> encoded);

template <>
std::shared_ptr<EventBinContainer> SerializeEvent<EventContainer, EventBinContainer>(
    std::shared_ptr<EventContainer> event);

// The container form of an envelope and a payload, each in a new container.
std::shared_ptr<EventContainer> MakeEventContainer(const ProtocolEventBase& envelope,
                                                   const fabric::Serialization::ContainerPtr& payload);

template <EventTypeEnum::Type id, class Data>
class ProductEventBase : public IEventBase {
 public:
  ProductEventBase(long long task_id, long long runtime_task_id, std::uint64_t event_type_id,
                   const Data& data)
      : data_(data) {
    envelope_.TaskId = task_id;
    envelope_.RuntimeTaskId = runtime_task_id;
    envelope_.EventTypeId = static_cast<long long>(event_type_id);
  }

  long long TaskId() const override { return envelope_.TaskId; }
  long long RuntimeTaskId() const override { return envelope_.RuntimeTaskId; }
  std::uint64_t EventTypeId() const override {
    return static_cast<std::uint64_t>(envelope_.EventTypeId);
  }
  // The class's identifier, whatever the envelope holds.
  EventTypeEnum::Type GetType() override { return id; }
  const Data& GetData() const { return data_; }

  std::shared_ptr<EventContainer> Serialize() override {
    auto payload = Loom::protocol::create_container();
    Loom::protocol::def_serialize(data_, payload);
    return MakeEventContainer(envelope_, payload);
  }
  std::shared_ptr<EventBinContainer> SerializeBin() override {
    auto containers = Serialize();
    if (!containers) return nullptr;
    return SerializeEvent<EventContainer, EventBinContainer>(containers);
  }

 private:
  ProtocolEventBase envelope_;
  Data data_;
};

template <EventTypeEnum::Type id, class Data>
class ProductEvent : public ProductEventBase<id, Data> {
 public:
  using ProductEventBase<id, Data>::ProductEventBase;
};

// The typed event class of each row, by enumerator.
template <EventTypeEnum::Type id>
struct EventOf;
#define HALVGARD_EVENT_CLASS_(id, name, suffix, payload) \
  template <>                                            \
  struct EventOf<EventTypeEnum::et##suffix> {            \
    using Data = payload;                                \
    using type = ProductEvent<EventTypeEnum::et##suffix, payload>; \
  };
HALVGARD_EVENT_TABLE(HALVGARD_EVENT_CLASS_)
#undef HALVGARD_EVENT_CLASS_

}  // namespace EventManagerIface
