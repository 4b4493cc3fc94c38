// The strategy of settings and event files (INI and XML containers).
//
// File form of a structure: no "__VersionInfo" entry, and none is read; every
// field under its tag's name; a wrapped enumeration as the narrow text of its
// name (read back in any case); everything else as the basic strategy stores
// it. Before a file is read, each level's names are checked against the
// structure's declaration (CheckFieldNames).
#pragma once

#include "Loom/settings/file_strategy.h"
#include "Loom/settings/schema_validation.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/tag.h"

namespace Loom::Settings {

struct CheckedFileSerializationStrategy : fabric::Serialization::BasicSerializationStrategy,
                                          SchemaValidationStrategyMixin {
  static constexpr bool UseVersioning() { return false; }

  // Checks the names of this level of `container` against the allowed names
  // [first, last) with CheckFieldNamesImpl (throws CommonFiles::Exception for
  // a duplicated or unknown name). A container that keeps no names (the
  // binary one) is not checked.
  static void CheckFieldNames(const fabric::Serialization::Container& container,
                              const wchar_t* const* first, const wchar_t* const* last);

  // Runs a nested structure's or a list's validator on the child under `tag`.
  template <class Validator>
  static void Validate(const fabric::Serialization::Container& container,
                       const fabric::Serialization::Tag& tag, const Validator*) {
    Validator::Validate(container, tag);
  }

  using WrappedValueAccessor = NamedEnumValueAccessor;
};

}  // namespace Loom::Settings
