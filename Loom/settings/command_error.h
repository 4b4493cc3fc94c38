// The result record of the product's services' operations: a result type
// (the enumeration struct `ErrorTypes` names its success value Ok, 1, the
// default; other values are the service's own and travel unchecked), a
// signed 32-bit extended code and a description, wide or narrow text.
//
// Wire form (version 1.1): "__VersionInfo" under 0xFF00, then tag 1 "1" the
// type as a signed 32-bit number, tag 2 "2" the code, tag 3 "3" the
// description. The three fields came with minor 1: a record stored as 1.0
// leaves the object as it was, a success when freshly built.
#pragma once

#include <string>
#include <utility>

#include "fabric/serialization/struct_decl.h"

namespace Loom::Settings {

template <class ErrorTypes, class Text>
struct CommandErrorRecord {
  using ErrorType = typename ErrorTypes::Type;

  ErrorType Type = ErrorTypes::Ok;
  int ExtendedCode = 0;
  Text Description;  // shown on failure when not empty

  CommandErrorRecord() = default;
  explicit CommandErrorRecord(ErrorType type) : Type(type) {}
  CommandErrorRecord(ErrorType type, Text description)
      : Type(type), Description(std::move(description)) {}
  CommandErrorRecord(ErrorType type, int code, Text description)
      : Type(type), ExtendedCode(code), Description(std::move(description)) {}

  bool IsOk() const { return Type == ErrorTypes::Ok; }

  FABRIC_STRUCT(CommandErrorRecord, (1, 1),
                FABRIC_FIELD_N(Type, 1).SinceMinor(1),
                FABRIC_FIELD_N(ExtendedCode, 2).SinceMinor(1),
                FABRIC_FIELD_N(Description, 3).SinceMinor(1))
};

}  // namespace Loom::Settings
