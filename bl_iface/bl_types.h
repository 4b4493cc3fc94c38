// Result types of the business-logic service's answers.
//
// Wire form (ProtocolSerializationStrategy): "__VersionInfo" under 0xFF00,
// then the fields under tags named by their numbers ("1", "2", ...); result
// types as signed 32-bit numbers, read back unchecked; texts as wide strings.
// A reader refuses a major version other than 1. CommandError (1.1) reads its
// fields only from minor 1 on: one stored as 1.0 leaves the object as it was,
// a success when freshly built.
#pragma once

#include <string>
#include <utility>

#include "Loom/settings/settings_instances.h"
#include "fabric/serialization/struct_decl.h"

namespace BLIface {

namespace Protocol {

// The kind of result of a command; numbers only, no names.
struct ErrorType {
  enum Type : int {
    Success = 1,
    OperationFailed = 2,
    OperationNotAllowed = 3,
    InvalidTaskId = 4,
    TaskAlreadyStarted = 5,
    TaskNotStarted = 6,
    InvalidSettings = 8,
    TaskNameExists = 9,
    AVSNotReady = 10,  // the anti-virus bases need an update first
  };
};

}  // namespace Protocol

namespace Settings {

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;

// The outcome of one command.
struct CommandError {
  Protocol::ErrorType::Type Type = Protocol::ErrorType::Success;
  int Code = 0;
  std::wstring Message;

  CommandError() = default;
  explicit CommandError(Protocol::ErrorType::Type type) : Type(type) {}
  CommandError(Protocol::ErrorType::Type type, std::wstring message)
      : Type(type), Message(std::move(message)) {}
  CommandError(Protocol::ErrorType::Type type, int code, std::wstring message)
      : Type(type), Code(code), Message(std::move(message)) {}

  bool IsOk() const { return Type == Protocol::ErrorType::Success; }

  FABRIC_STRUCT(CommandError, (1, 1),
                FABRIC_FIELD_N(Type, 1).SinceMinor(1),
                FABRIC_FIELD_N(Code, 2).SinceMinor(1),
                FABRIC_FIELD_N(Message, 3).SinceMinor(1))
};

// Answer of Get_Task_Progress_Info: how far the running task is.
struct Proto_TaskProgressDescription {
  int Percent = 0;
  CommandError Error;

  FABRIC_STRUCT(Proto_TaskProgressDescription, (1, 1),
                FABRIC_FIELD_N(Percent, 1), FABRIC_FIELD_N(Error, 2))
};

}  // namespace Settings
}  // namespace BLIface

LOOM_WIRE_INSTANCES(extern, BLIface::Settings::CommandError)
LOOM_WIRE_INSTANCES(extern, BLIface::Settings::Proto_TaskProgressDescription)
