// Compiling a structure's serializer once. The header that declares T says
//
//   FABRIC_SERIALIZER_INSTANCES(extern, T, Strategy)
//
// after the declaration, and one source file of the owning component says
//
//   FABRIC_SERIALIZER_INSTANCES(, T, Strategy)
//
// so every other translation unit links that one instance instead of
// compiling its own. FABRIC_SCHEMA_INSTANCE does the same for the schema
// check of a file strategy.
#pragma once

#include "fabric/serialization/schema.h"
#include "fabric/serialization/struct_decl.h"

#define FABRIC_SERIALIZER_INSTANCES(Prefix, T, Strategy)                                    \
  Prefix template void ::fabric::Serialization::Serializer<T>::Serialize<Strategy>(         \
      const T&, ::fabric::Serialization::Container&, const Strategy*);                      \
  Prefix template void ::fabric::Serialization::Serializer<T>::Deserialize<Strategy>(       \
      T&, const ::fabric::Serialization::Container&, const Strategy*);

#define FABRIC_SCHEMA_INSTANCE(Prefix, T, Strategy)                                         \
  Prefix template void ::fabric::Serialization::SchemaValidator<T>::Validate<Strategy>(     \
      const ::fabric::Serialization::Container&, const Strategy*);
