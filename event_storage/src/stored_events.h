// Stored event records: the record header, one box per stored event type
// (header plus the event's data), the record bytes they are written to, and
// the stored event objects that hold record bytes and decode their box on
// first request. Every type list is generated from the one event table.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Loom/protocol/payload.h"
#include "Loom/settings/enum_value.h"
#include "configurator_iface/src/configurator_types.h"
#include "event_manager_iface/event_payloads.h"
#include "event_manager_iface/event_table.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil {
namespace EventStorage {

namespace detail {
// The entry name of a box's event data: the last component of its type name.
constexpr const wchar_t* LastComponent(const wchar_t* name) {
  const wchar_t* last = name;
  for (const wchar_t* p = name; *p; ++p)
    if (*p == L':') last = p + 1;
  return last;
}
}  // namespace detail

// The severity of a stored event. A stored header may hold any number (0 in a
// new header); only 1 to 3 have names.
struct Severity {
  enum Type : int { Info = 1, Warning = 2, Critical = 3 };
  LOOM_ENUMERATION(Severity, {Info, "Info"}, {Warning, "Warning"}, {Critical, "Critical"})
};

// The record header. A header written as version 1.0 carries no field this
// reader takes: its fields keep their defaults.
struct Metadata {
  using TaskClass = ConfiguratorIface::Settings::ClassTypes::Type;
  using SeverityType = ::Vigil::EventStorage::Severity::Type;

  Metadata() = default;
  Metadata(unsigned long long date, int task_id, int runtime_task_id, TaskClass task_type,
           std::wstring task_name, SeverityType severity)
      : Date(date), TaskId(task_id), RuntimeTaskId(runtime_task_id), TaskType(task_type),
        TaskName(std::move(task_name)), Severity(severity) {}

  unsigned long long Date = 0;
  int TaskId = 0;
  int RuntimeTaskId = 0;
  TaskClass TaskType = TaskClass(0);
  std::wstring TaskName;
  SeverityType Severity = SeverityType(0);  // 0 names no severity

  FABRIC_STRUCT(Metadata, (1, 1), FABRIC_FIELD(Date, 1).SinceMinor(1),
                FABRIC_FIELD(TaskId, 2).SinceMinor(1),
                FABRIC_FIELD(RuntimeTaskId, 3).SinceMinor(1),
                FABRIC_FIELD(TaskType, 4).SinceMinor(1), FABRIC_FIELD(TaskName, 5).SinceMinor(1),
                FABRIC_FIELD(Severity, 6).SinceMinor(1))
};

// Boxes: <Stored class>Box { Metadata, the event data }.
#define HALVGARD_STORED_BOX(id, name, suffix, payload)                                          \
  struct suffix##Box {                                                                        \
    using Data = payload;                                                                     \
    suffix##Box() = default;                                                                  \
    suffix##Box(const Metadata& header, const payload& data) : Header(header), EventData(data) {} \
    Metadata Header;                                                                          \
    payload EventData;                                                                        \
    FABRIC_STRUCT(suffix##Box, (1, 0), FABRIC_FIELD_AS(Header, 1, L"Metadata"),               \
                  FABRIC_FIELD_AS(EventData, 2, detail::LastComponent(L"" #payload)))         \
  };
HALVGARD_EVENT_TABLE(HALVGARD_STORED_BOX)
#undef HALVGARD_STORED_BOX

// Record bytes of a box.
template <class Box, class S = fabric::Serialization::Serializer<Box>>
std::vector<unsigned char> GetBinaryBuffer(const Box& box) {
  using Strategy = Loom::protocol::ProtocolSerializationStrategy;
  std::vector<unsigned char> bytes;
  if constexpr (std::is_same_v<S, fabric::Serialization::Serializer<Box>>) {
    // The same bytes, straight from the declaration.
    fabric::Serialization::StlDTree::Encode<Strategy>(box, bytes, false);
  } else {
    auto container = fabric::Serialization::StlDTree::CreateContainer();
    S::Serialize(box, *container, static_cast<const Strategy*>(nullptr));
    container->GetBinary(bytes, false);
  }
  return bytes;
}

// The box of record bytes. Bytes that are no binary container at all raise
// the container's invalid-data error; a missing or mistyped entry or another
// major version the reader's errors (all fabric::Error); an enumeration
// number outside its table the enumeration's ItemToStringEnumError
// (Loom/settings/enum_value.h). A box that decodes prints without error.
template <class Box, class S = fabric::Serialization::Serializer<Box>>
Box GetObject(const std::vector<unsigned char>& bytes) {
  using Strategy = Loom::protocol::ProtocolSerializationStrategy;
  Box box;
  if constexpr (std::is_same_v<S, fabric::Serialization::Serializer<Box>>) {
    // The same reading and refusals, straight from the bytes.
    if (!fabric::Serialization::StlDTree::Decode<Strategy>(bytes.data(), bytes.size(), box))
      throw fabric::Serialization::InvalidDataError(__FILE__, __LINE__);
  } else {
    auto container = fabric::Serialization::StlDTree::CreateContainer(
        bytes.data(), static_cast<unsigned>(bytes.size()));
    if (!container) throw fabric::Serialization::InvalidDataError(__FILE__, __LINE__);
    S::Deserialize(box, *container, static_cast<const Strategy*>(nullptr));
  }
  return box;
}

class Object {
 public:
  Object(std::vector<unsigned char> bytes, int object_id)
      : bytes_(std::move(bytes)), object_id_(object_id) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int GetObjectId() const { return object_id_; }
  const std::vector<unsigned char>& GetBuffer() const { return bytes_; }
  std::pair<const unsigned char*, const unsigned char*> GetBinaryBuffer() const {
    return {bytes_.data(), bytes_.data() + bytes_.size()};
  }

 private:
  const std::vector<unsigned char> bytes_;
  const int object_id_;
};

// The behaviour every stored class shares: lazy decoding into a cached box.
template <class Box, int Id>
class StoredObject : public Object {
 public:
  static constexpr int kObjectId = Id;
  using BoxType = Box;

  explicit StoredObject(std::vector<unsigned char> bytes) : Object(std::move(bytes), Id) {}
  explicit StoredObject(const Box& box)
      : Object(::Vigil::EventStorage::GetBinaryBuffer(box), Id), box_(std::make_shared<Box>(box)) {}

  // Decodes on the first call, with GetObject's errors; a failed decoding
  // leaves nothing cached.
  const Box& GetObject() const {
    if (!box_) box_ = std::make_shared<Box>(::Vigil::EventStorage::GetObject<Box>(GetBuffer()));
    return *box_;
  }

 private:
  mutable std::shared_ptr<Box> box_;
};

#define HALVGARD_STORED_CLASS(id, name, suffix, payload)        \
  class suffix : public StoredObject<suffix##Box, id> {         \
   public:                                                      \
    using StoredObject::StoredObject;                           \
  };
HALVGARD_EVENT_TABLE(HALVGARD_STORED_CLASS)
#undef HALVGARD_STORED_CLASS

}  // namespace EventStorage
}  // namespace Vigil
