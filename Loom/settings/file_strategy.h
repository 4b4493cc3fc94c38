// The plain strategy of configuration files read by the supervisor and its
// control tool (INI or XML containers).
//
// File form of a structure: no "__VersionInfo" entry, and none is read; every
// field under its tag's name; a wrapped enumeration as the narrow text of its
// name (read back in any case); everything else as the basic strategy stores
// it. Unlike the checked strategy, the names of a file are not checked
// against the structure: unknown entries are ignored.
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/tag.h"

namespace Loom::Settings {

// A wrapped enumeration as its name: the accessor of every file strategy.
struct NamedEnumValueAccessor {
  // Throws CommonFiles::Util::ItemToStringEnumError when the held number has
  // no name.
  template <class E, class Adapter>
  static void WriteValue(fabric::Serialization::Container& container,
                         const fabric::Serialization::Tag& tag, const enum_value_wrap<E>& value,
                         const Adapter*) {
    container.Set(tag, std::string(value.Get().GetValueStr()));
  }

  // Throws the container's access error, or
  // CommonFiles::Util::StringToItemEnumError for a name not in the table; the
  // field keeps its value then.
  template <class E, class Adapter>
  static void ReadValue(const fabric::Serialization::Container& container,
                        const fabric::Serialization::Tag& tag, enum_value_wrap<E>& value,
                        const Adapter*) {
    std::string name;
    container.Get(tag, name);
    value.Set(E(name));
  }
};

struct FileSerializationStrategy : fabric::Serialization::BasicSerializationStrategy {
  static constexpr bool UseVersioning() { return false; }
  using WrappedValueAccessor = NamedEnumValueAccessor;
};

}  // namespace Loom::Settings
