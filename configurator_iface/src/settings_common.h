// What the settings structures of the product's task classes and of the
// product share: their two forms, and the framework's entry points under the
// names of their namespaces (Serialize, Deserialize, ValidateSchema,
// Serializer, SchemaValidator).
//
// Wire form (Loom::protocol::ProtocolSerializationStrategy), inside the
// business-logic service's requests and replies: "__VersionInfo" (major,
// minor) under tag 0xFF00, then every field in tag order under its tag
// number. Bools, integers of their declared width, texts wide or narrow as
// declared; a wrapped enumeration as its signed 32-bit number, checked
// against its table when read; a ValuesRange as its bare value, checked
// against the receiving object's bounds; a LimitedString as its bare wide
// text, checked against its maximum; a vector of texts as an array; a nested
// structure as a child container with its own version entry; a list of
// structures as an array of such child containers. A reader refuses another
// major version, at any level, and reads every field whatever the minor;
// every field is required.
//
// File form (Loom::Settings::CheckedFileSerializationStrategy), XML or INI:
// no version entry; every field under its tag's name; a wrapped enumeration
// by name, read in any case and written as its table spells it. Before
// anything is read, the names at every level are checked against the
// declaration: an unknown or repeated name refuses the file.
#pragma once

#include "Loom/settings/enum_value.h"
#include "Loom/settings/settings_instances.h"
#include "Loom/settings/values_range.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/struct_decl.h"

#define VIGIL_SETTINGS_ENTRY_POINTS_                  \
  using fabric::Serialization::Deserialize;           \
  using fabric::Serialization::SchemaValidator;       \
  using fabric::Serialization::Serialize;             \
  using fabric::Serialization::Serializer;            \
  using fabric::Serialization::StructList;            \
  using fabric::Serialization::ValidateSchema;        \
  using Loom::Settings::enum_value_wrap;              \
  using Loom::Settings::ValuesRange;

namespace Vigil::Settings {
VIGIL_SETTINGS_ENTRY_POINTS_
}  // namespace Vigil::Settings

namespace ConfiguratorIface::Settings {
VIGIL_SETTINGS_ENTRY_POINTS_
}  // namespace ConfiguratorIface::Settings

#undef VIGIL_SETTINGS_ENTRY_POINTS_
