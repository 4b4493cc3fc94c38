/*
 * Turns typed events into one run of bytes and back: an envelope container of fixed length with
 * the payload container directly behind it, no length or separator between. Writing joins the two
 * halves an event serializes into; reading cuts at the measured envelope length, parses both
 * halves, reads the envelope and lets its identifier choose the builder. A failed cut or parse
 * travels up as an empty pointer, while the readers' exceptions pass through uncaught.
 */
#include "event_manager_iface/event_codec.h"

#include <cstring>

#include "Loom/protocol/payload.h"

namespace EventManagerIface {

namespace fs = fabric::Serialization;

std::shared_ptr<EventContainer> MakeEventContainer(const ProtocolEventBase& envelope,
                                                   const fs::ContainerPtr& payload) {
  auto base = Loom::protocol::create_container();
  Loom::protocol::def_serialize(envelope, base);
  return std::make_shared<EventContainer>(base, payload);
}

int EventBinContainer::BaseContainerSize() {
  // Measured on the first call from a default envelope and then kept; C++ makes this
  // initialization thread-safe. One figure serves every envelope only while its length does not
  // depend on its values: a field of variable length would make the constructor below cut at the
  // wrong byte.
  static const int size = [] {
    auto c = Loom::protocol::create_container();
    Loom::protocol::def_serialize(ProtocolEventBase(), c);
    Bytes bytes;
    BinSerializer::ToBinary(c, bytes);
    return static_cast<int>(bytes.size());
  }();
  return size;
}

EventBinContainer::EventBinContainer(const BytesPtr& whole) {
  const std::size_t base_size = static_cast<std::size_t>(BaseContainerSize());
  // At least one payload byte must follow the envelope. With an envelope of 84 bytes, an input of
  // 84 leaves both halves unset, so Data() and the decoder give an empty pointer; 85 bytes split
  // into 84 and 1.
  if (!whole || whole->size() <= base_size) return;
  base_data_ = std::make_shared<Bytes>(whole->begin(), whole->begin() + base_size);
  event_data_ = std::make_shared<Bytes>(whole->begin() + base_size, whole->end());
}

BytesPtr EventBinContainer::Data() const {
  if (!base_data_ || !event_data_) return nullptr;
  auto whole = std::make_shared<Bytes>(base_data_->size() + event_data_->size());
  // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
  if (!base_data_->empty()) std::memcpy(whole->data(), base_data_->data(), base_data_->size());
  if (!event_data_->empty())
    std::memcpy(whole->data() + base_data_->size(), event_data_->data(), event_data_->size());
  return whole;
}

bool BinSerializer::ToBinary(fs::ConstContainerPtr container, Bytes& out) {
  if (!container) return false;
  return container->GetBinary(out, false);
}

fs::ContainerPtr BinSerializer::ToContainer(const Bytes& bytes) {
  if (bytes.empty()) return nullptr;
  // The parsed tree is ours alone; callers may fill it further.
  return std::const_pointer_cast<fs::Container>(
      Loom::protocol::create_container(bytes.data(), bytes.data() + bytes.size()));
}

template <>
std::shared_ptr<EventBinContainer> SerializeEvent<EventContainer, EventBinContainer>(
    std::shared_ptr<EventContainer> event) {
  if (!event) return nullptr;
  auto base = std::make_shared<Bytes>();
  BinSerializer::ToBinary(event->BaseData(), *base);
  auto data = std::make_shared<Bytes>();
  BinSerializer::ToBinary(event->EventData(), *data);
  return std::make_shared<EventBinContainer>(base, data);
}

template <>
BytesPtr SerializeEvent<Events::Event, Bytes>(std::shared_ptr<Events::Event> event) {
  auto typed = std::dynamic_pointer_cast<IEventBase>(event);
  if (!typed) return nullptr;
  auto bin = typed->SerializeBin();
  if (!bin) return nullptr;
  return bin->Data();
}

template <>
std::shared_ptr<EventContainer> DeserializeEvent<EventContainer, EventBinContainer>(
    std::shared_ptr<EventBinContainer> event) {
  if (!event || !event->BaseData() || !event->EventData()) return nullptr;
  auto base = BinSerializer::ToContainer(*event->BaseData());
  if (!base) return nullptr;
  auto data = BinSerializer::ToContainer(*event->EventData());
  if (!data) return nullptr;
  return std::make_shared<EventContainer>(base, data);
}

template <>
std::shared_ptr<ProtocolEventBase> DeserializeEvent<ProtocolEventBase, fs::Container>(
    std::shared_ptr<fs::Container> container) {
  if (!container) return nullptr;
  auto envelope = std::make_shared<ProtocolEventBase>();
  Loom::protocol::def_deserialize(*envelope, container);
  return envelope;
}

// The payload is read before the event is made, so an exception from the reader leaves no event
// behind. The event receives the identifier stored in the envelope, not the row's constant.
#define HALVGARD_EVENT_BUILDER_(id, name, suffix, payload)                                   \
  std::shared_ptr<EventOf<EventTypeEnum::et##suffix>::type> Deserialize##suffix(             \
      std::shared_ptr<ProtocolEventBase> envelope, std::shared_ptr<fs::Container> data) {    \
    payload value;                                                                           \
    Loom::protocol::def_deserialize(value, data);                                            \
    return std::make_shared<EventOf<EventTypeEnum::et##suffix>::type>(                      \
        envelope->TaskId, envelope->RuntimeTaskId,                                           \
        static_cast<std::uint64_t>(envelope->EventTypeId), value);                           \
  }
HALVGARD_EVENT_TABLE(HALVGARD_EVENT_BUILDER_)
#undef HALVGARD_EVENT_BUILDER_

template <>
Events::EventPtr DeserializeEvent<Events::Event, Bytes>(BytesPtr bytes) {
  if (!bytes || bytes->empty()) return nullptr;
  auto containers =
      DeserializeEvent<EventContainer, EventBinContainer>(std::make_shared<EventBinContainer>(bytes));
  if (!containers) return nullptr;
  auto envelope = DeserializeEvent<ProtocolEventBase, fs::Container>(containers->BaseData());
  if (!envelope) return nullptr;
  // Both halves have parsed by now, but the payload's version and entries are read only in the
  // chosen builder. An identifier without a row thus gives an empty pointer whatever version its
  // payload has. Two rows with the same identifier would not compile.
  switch (envelope->EventTypeId) {
#define HALVGARD_EVENT_CASE_(id, name, suffix, payload) \
  case id:                                              \
    return Deserialize##suffix(envelope, containers->EventData());
    HALVGARD_EVENT_TABLE(HALVGARD_EVENT_CASE_)
#undef HALVGARD_EVENT_CASE_
    default:
      return nullptr;
  }
}

}  // namespace EventManagerIface
