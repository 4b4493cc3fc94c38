// The serializers of a settings structure, compiled once: the wire form, the
// checked file form and its schema check. Use as FABRIC_SERIALIZER_INSTANCES
// (fabric/serialization/serializer_instances.h): `extern` after the
// declaration in the header, empty in one source file of the component.
#pragma once

#include "Loom/protocol/payload.h"
#include "Loom/settings/checked_file_strategy.h"
#include "fabric/serialization/serializer_instances.h"

#define LOOM_SETTINGS_INSTANCES(Prefix, T)                                                  \
  FABRIC_SERIALIZER_INSTANCES(Prefix, T, ::Loom::protocol::ProtocolSerializationStrategy)   \
  FABRIC_SERIALIZER_INSTANCES(Prefix, T, ::Loom::Settings::CheckedFileSerializationStrategy) \
  FABRIC_SCHEMA_INSTANCE(Prefix, T, ::Loom::Settings::CheckedFileSerializationStrategy)

// Structures that only travel on the wire.
#define LOOM_WIRE_INSTANCES(Prefix, T) \
  FABRIC_SERIALIZER_INSTANCES(Prefix, T, ::Loom::protocol::ProtocolSerializationStrategy)
