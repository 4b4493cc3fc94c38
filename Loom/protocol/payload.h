// Payloads of the request protocol: structures written with the wire strategy
// into a binary tree container, whose stream follows the message header.
#pragma once

#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom {
namespace protocol {

// The wire strategy: every structure carries its version entry and a reader
// refuses another major version; an enumeration held in a wrapper travels as
// its number, and reading it back passes the number through the wrapper's
// range check (an unlisted number throws).
struct ProtocolSerializationStrategy : fabric::Serialization::BasicSerializationStrategy {
  struct WrappedValueAccessor {
    template <class Wrapper, class Adapter>
    static void WriteValue(fabric::Serialization::Container& c,
                           const fabric::Serialization::Tag& tag, const Wrapper& value,
                           const Adapter*) {
      Adapter::Write(c, tag, value.Get().GetValue());
    }
    template <class Wrapper, class Adapter>
    static void ReadValue(const fabric::Serialization::Container& c,
                          const fabric::Serialization::Tag& tag, Wrapper& value,
                          const Adapter*) {
      typename Wrapper::enum_type::Type number{};
      Adapter::Read(c, tag, number);
      value.Set(number);
    }
  };
};

// A new, empty container for a request or result structure.
inline fabric::Serialization::ContainerPtr create_container() {
  return fabric::Serialization::StlDTree::CreateContainer();
}

// The container in [first, last), or empty when the bytes are not a valid
// stream (an empty range included).
fabric::Serialization::ConstContainerPtr create_container(const unsigned char* first,
                                                          const unsigned char* last);

template <class T>
void def_serialize(const T& value, const fabric::Serialization::ContainerPtr& container) {
  fabric::Serialization::Serializer<T>::Serialize(
      value, *container, static_cast<const ProtocolSerializationStrategy*>(nullptr));
}

template <class T, class ContainerP>
void def_deserialize(T& value, const ContainerP& container) {
  fabric::Serialization::Serializer<T>::Deserialize(
      value, *container, static_cast<const ProtocolSerializationStrategy*>(nullptr));
}

}  // namespace protocol
}  // namespace Loom
