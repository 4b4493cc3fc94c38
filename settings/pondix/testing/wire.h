// Tests only: a structure through the wire form and back, as a peer would
// read it from the bytes.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"

namespace Vigil::Settings::testing {

template <class T>
T WireRoundTrip(const T& value) {
  auto c = Loom::protocol::create_container();
  Loom::protocol::def_serialize(value, c);
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(c->GetBinary(bytes, false));
  T back;
  Loom::protocol::def_deserialize(
      back, Loom::protocol::create_container(bytes.data(), bytes.data() + bytes.size()));
  return back;
}

// The wire container of `value`, for tests that take entries out or change
// them before reading.
template <class T>
fabric::Serialization::ContainerPtr WireContainer(const T& value) {
  auto c = Loom::protocol::create_container();
  Loom::protocol::def_serialize(value, c);
  return c;
}

// The wire strategy, except that entries named in `omitted` are not written
// and, when `version` is set, every version entry says it: what an older or
// a sloppy peer sends.
struct PeerStrategy : Loom::protocol::ProtocolSerializationStrategy {
  static inline thread_local std::vector<std::wstring> omitted;
  static inline thread_local std::optional<fabric::Serialization::version_t> version;

  static bool Omitted(const fabric::Serialization::Tag& tag) {
    return std::find(omitted.begin(), omitted.end(), tag.Name()) != omitted.end();
  }
  static void WriteVersion(fabric::Serialization::Container& c,
                           const fabric::Serialization::Tag& tag, unsigned short major_number,
                           unsigned short minor_number) {
    c.Set(tag, version.value_or(fabric::Serialization::version_t(major_number, minor_number)));
  }
  struct OrdinaryValueAccessor {
    template <class V, class Adapter>
    static void WriteValue(fabric::Serialization::Container& c,
                           const fabric::Serialization::Tag& tag, const V& value, const Adapter*) {
      if (!Omitted(tag)) Adapter::Write(c, tag, value);
    }
  };
  struct WrappedValueAccessor {
    template <class V, class Adapter>
    static void WriteValue(fabric::Serialization::Container& c,
                           const fabric::Serialization::Tag& tag, const V& value,
                           const Adapter* adapter) {
      if (!Omitted(tag))
        Loom::protocol::ProtocolSerializationStrategy::WrappedValueAccessor::WriteValue(
            c, tag, value, adapter);
    }
  };
};

template <class T>
fabric::Serialization::ContainerPtr PeerContainer(
    const T& value, std::vector<std::wstring> omitted,
    std::optional<fabric::Serialization::version_t> version = std::nullopt) {
  PeerStrategy::omitted = std::move(omitted);
  PeerStrategy::version = version;
  auto c = Loom::protocol::create_container();
  fabric::Serialization::Serializer<T>::Serialize(value, *c,
                                                  static_cast<const PeerStrategy*>(nullptr));
  PeerStrategy::omitted.clear();
  PeerStrategy::version.reset();
  return c;
}

// Reads `c` into a copy of `target` with the wire strategy.
template <class T>
T ReadWire(const fabric::Serialization::ContainerPtr& c, T target = T()) {
  Loom::protocol::def_deserialize(target, c);
  return target;
}

}  // namespace Vigil::Settings::testing
