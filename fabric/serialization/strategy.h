// Serialization strategies: static policies that decide whether a version
// entry is written and checked, and how each kind of field is written and
// read. A strategy is never instantiated; serializers receive it as a null
// `const S*` that only selects the template instance.
#pragma once

#include "fabric/serialization/container.h"
#include "fabric/serialization/tag.h"

namespace fabric::Serialization {

// A strategy that keeps state across the fields of one call declares a nested
// `CallScope` (default-constructible): one lives through every Serialize,
// Deserialize and schema check of a structure under that strategy, nested
// structures included, so the outermost one on a thread spans one top-level
// call. Other strategies get a plain value.
template <class S>
auto EnterCall() {
  if constexpr (requires { typename S::CallScope; })
    return typename S::CallScope();
  else
    return 0;
}

struct BasicSerializationStrategy {
  static constexpr bool UseVersioning() { return true; }

  static void WriteVersion(Container& container, const Tag& tag, unsigned short major_number,
                           unsigned short minor_number) {
    container.Set(tag, version_t(major_number, minor_number));
  }

  static void ReadVersion(const Container& container, const Tag& tag,
                          unsigned short& major_number, unsigned short& minor_number) {
    version_t version(0, 0);
    container.Get(tag, version);
    major_number = version.first;
    minor_number = version.second;
  }

  // The child holding the part of a structure that belongs to a base structure.
  static ConstContainerPtr GetBaseClassContainer(const Container& container, const Tag& tag) {
    return container.GetContainer(tag);
  }

  struct OrdinaryValueAccessor {
    template <class V, class Adapter>
    static void WriteValue(Container& container, const Tag& tag, const V& value,
                           const Adapter*) {
      Adapter::Write(container, tag, value);
    }
    template <class V, class Adapter>
    static void ReadValue(const Container& container, const Tag& tag, V& value,
                          const Adapter*) {
      Adapter::Read(container, tag, value);
    }
  };
};

}  // namespace fabric::Serialization
