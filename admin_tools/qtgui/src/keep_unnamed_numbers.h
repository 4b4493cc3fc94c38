// Reading a payload that holds an enumeration value without a name.
//
// The wire reading (Loom::protocol::ProtocolSerializationStrategy) refuses
// such a value: an enumeration field is held in enum_value_wrap, which only
// takes listed numbers, so one unknown reason from a newer product loses the
// whole event or stored record. The desktop client only shows what it reads,
// and shows a value without a name as its number (enumText), so for display
// it reads with KeepUnnamedNumbers: the wire reading in every other respect
// (version checks, tags, nested structures), but an enumeration's number is
// kept as it came. A structure read this way is for showing only: its
// enumeration holders may hold numbers their tables do not list, whose
// GetValueStr() throws.
#pragma once

#include "Loom/protocol/payload.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/struct_decl.h"

namespace VigilManager {

namespace detail {

// The number just read, per enumeration and thread, for the copy below.
template <class E>
inline thread_local typename E::Type kept_number{};

// Puts the kept number into a holder's enumeration object, which takes any
// number (only the holder checks).
template <class E>
struct KeepNumber {
  static void Copy(const E&, E& to) { to = E(kept_number<E>); }
};

}  // namespace detail

struct KeepUnnamedNumbers : Loom::protocol::ProtocolSerializationStrategy {
  struct WrappedValueAccessor {
    template <class Wrapper, class Adapter>
    static void WriteValue(fabric::Serialization::Container& c, const fabric::Serialization::Tag& tag,
                           const Wrapper& value, const Adapter* adapter) {
      Loom::protocol::ProtocolSerializationStrategy::WrappedValueAccessor::WriteValue(c, tag, value,
                                                                                      adapter);
    }
    template <class Wrapper, class Adapter>
    static void ReadValue(const fabric::Serialization::Container& c,
                          const fabric::Serialization::Tag& tag, Wrapper& value, const Adapter*) {
      using E = typename Wrapper::enum_type;
      typename E::Type number{};
      Adapter::Read(c, tag, number);
      detail::kept_number<E> = number;
      value.CopyTo(value, static_cast<const detail::KeepNumber<E>*>(nullptr));
    }
  };
};

// Reads `value` from `c` keeping unnamed enumeration numbers; throws what the
// wire reading throws for anything else (missing entries, versions).
template <class T>
void readKeepingNumbers(T& value, const fabric::Serialization::Container& c) {
  fabric::Serialization::Serializer<T>::Deserialize(value, c,
                                                   static_cast<const KeepUnnamedNumbers*>(nullptr));
}

}  // namespace VigilManager
