// The bodies of the supervisor's control commands and watchdog messages.
//
// Wire form of every structure here (binary container, wire strategy):
//   0xFF00 "__VersionInfo"  version (1, 1)
//   1, 2, 3, ...            the fields in declaration order, each tag named by
//                           its decimal number ("1", "2", ...), no gaps
// int -> signed 32-bit, long long -> signed 64-bit, bool, wide string; a bare
// enumeration Type -> signed 32-bit, read back unchecked; a list of wide
// strings -> an array of wide strings; a nested structure -> a child container
// holding its own wire form (with its own version); a list of structures -> an
// array of child containers in list order.
// Reading refuses a major version other than 1. A stored minor version 0 reads
// no field at all: every field keeps the value it had (the defaults, when read
// into a fresh structure). From minor 1 every field must be present with its
// kind; a missing or mistyped one throws the container's element-access error.
// Unknown tags are ignored.
#pragma once

#include <string>
#include <vector>

#include "Loom/protocol/payload.h"
#include "Loom/supervisor_protocol/sv_enums.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom {
namespace Supervisor {
namespace Settings {

using fabric::Serialization::StructList;

// The outcome carried by every reply; type Ok is success.
struct CommandError {
  Protocol::ErrorType::Type type = Protocol::ErrorType::Ok;
  std::wstring message;

  CommandError() = default;
  explicit CommandError(Protocol::ErrorType::Type error_type) : type(error_type) {}
  CommandError(Protocol::ErrorType::Type error_type, const std::wstring& text)
      : type(error_type), message(text) {}

  bool IsOk() const { return type == Protocol::ErrorType::Ok; }

  FABRIC_STRUCT(CommandError, (1, 1),
                FABRIC_FIELD_N(type, 1).SinceMinor(1),
                FABRIC_FIELD_N(message, 2).SinceMinor(1))
};

// Names one registered product (application); the product's own is 1415.
struct ProductIdData {
  int productId = 0;

  ProductIdData() = default;
  explicit ProductIdData(int id) : productId(id) {}

  FABRIC_STRUCT(ProductIdData, (1, 1), FABRIC_FIELD_N(productId, 1).SinceMinor(1))
};

// Names one task process by the identifier the supervisor's registry gave it.
struct TaskProcessIdData {
  long long taskProcessId = 0;

  TaskProcessIdData() = default;
  explicit TaskProcessIdData(long long id) : taskProcessId(id) {}

  FABRIC_STRUCT(TaskProcessIdData, (1, 1), FABRIC_FIELD_N(taskProcessId, 1).SinceMinor(1))
};

struct TaskProcessStateData {
  Loom::Settings::TaskProcessState::Type state = Loom::Settings::TaskProcessState::None;

  TaskProcessStateData() = default;
  explicit TaskProcessStateData(Loom::Settings::TaskProcessState::Type value) : state(value) {}

  FABRIC_STRUCT(TaskProcessStateData, (1, 1), FABRIC_FIELD_N(state, 1).SinceMinor(1))
};

// One task process in a list.
struct TaskDescription {
  long long taskProcessId = 0;
  Loom::Settings::TaskProcessType::Type type = Loom::Settings::TaskProcessType::None;
  std::wstring path;  // executable

  FABRIC_STRUCT(TaskDescription, (1, 1),
                FABRIC_FIELD_N(taskProcessId, 1).SinceMinor(1),
                FABRIC_FIELD_N(type, 2).SinceMinor(1),
                FABRIC_FIELD_N(path, 3).SinceMinor(1))
};

// The outcome of starting a task process, or its end.
struct ResultData {
  long long taskProcessId = 0;
  CommandError error;

  ResultData() = default;
  ResultData(long long id, const CommandError& outcome) : taskProcessId(id), error(outcome) {}

  FABRIC_STRUCT(ResultData, (1, 1),
                FABRIC_FIELD_N(taskProcessId, 1).SinceMinor(1),
                FABRIC_FIELD_N(error, 2).SinceMinor(1))
};

// The local socket address of a product's business-logic service.
struct BLAddress {
  std::wstring address;
  CommandError error;

  BLAddress() = default;
  explicit BLAddress(const std::wstring& socket_address) : address(socket_address) {}
  explicit BLAddress(const CommandError& outcome) : error(outcome) {}

  FABRIC_STRUCT(BLAddress, (1, 1),
                FABRIC_FIELD_N(address, 1).SinceMinor(1),
                FABRIC_FIELD_N(error, 2).SinceMinor(1))
};

// A product's registration: its business-logic executable and how to start it.
struct ProductData {
  int productId = 0;
  std::wstring path;
  std::vector<std::wstring> parameters;
  std::vector<std::wstring> environment;  // NAME=value
  bool autostart = true;                  // started with the supervisor

  FABRIC_STRUCT(ProductData, (1, 1),
                FABRIC_FIELD_N(productId, 1).SinceMinor(1),
                FABRIC_FIELD_N(path, 2).SinceMinor(1),
                FABRIC_FIELD_N(parameters, 3).SinceMinor(1),
                FABRIC_FIELD_N(environment, 4).SinceMinor(1),
                FABRIC_FIELD_N(autostart, 5).SinceMinor(1))
};

struct ProductResultData {
  ProductData data;
  CommandError error;

  FABRIC_STRUCT(ProductResultData, (1, 1),
                FABRIC_FIELD_N(data, 1).SinceMinor(1),
                FABRIC_FIELD_N(error, 2).SinceMinor(1))
};

// The registered products, in the supervisor's order (order counts in ==).
struct ProductListResultData {
  StructList<ProductIdData> products;
  CommandError error;

  FABRIC_STRUCT(ProductListResultData, (1, 1),
                FABRIC_FIELD_N(products, 1).SinceMinor(1),
                FABRIC_FIELD_N(error, 2).SinceMinor(1))
};

struct TaskListResultData {
  StructList<TaskDescription> tasks;
  CommandError error;

  FABRIC_STRUCT(TaskListResultData, (1, 1),
                FABRIC_FIELD_N(tasks, 1).SinceMinor(1),
                FABRIC_FIELD_N(error, 2).SinceMinor(1))
};

// A product's request to start one of its task processes.
struct StartTaskProcessData {
  int productId = 0;
  std::wstring path;
  std::vector<std::wstring> parameters;
  std::vector<std::wstring> environment;  // NAME=value

  FABRIC_STRUCT(StartTaskProcessData, (1, 1),
                FABRIC_FIELD_N(productId, 1).SinceMinor(1),
                FABRIC_FIELD_N(path, 2).SinceMinor(1),
                FABRIC_FIELD_N(parameters, 3).SinceMinor(1),
                FABRIC_FIELD_N(environment, 4).SinceMinor(1))
};

// The main supervisor's order to the big watchdog to start a registered task
// process.
struct WatchdogStartTaskData {
  long long taskProcessId = 0;
  std::wstring path;
  std::vector<std::wstring> commandLine;
  std::vector<std::wstring> environment;  // NAME=value, the process's whole environment

  FABRIC_STRUCT(WatchdogStartTaskData, (1, 1),
                FABRIC_FIELD_N(taskProcessId, 1).SinceMinor(1),
                FABRIC_FIELD_N(path, 2).SinceMinor(1),
                FABRIC_FIELD_N(commandLine, 3).SinceMinor(1),
                FABRIC_FIELD_N(environment, 4).SinceMinor(1))
};

// A task-process record of the supervisor. No message carries it; its
// declaration gives it equality and, for whoever needs it, a serialized form
// in the pattern of the others.
struct TaskProcessData {
  int productId = 0;
  long long taskProcessId = 0;
  std::wstring path;
  std::vector<std::wstring> parameters;
  std::vector<std::wstring> environment;
  Loom::Settings::TaskProcessType::Type type = Loom::Settings::TaskProcessType::None;

  FABRIC_STRUCT(TaskProcessData, (1, 1),
                FABRIC_FIELD_N(productId, 1).SinceMinor(1),
                FABRIC_FIELD_N(taskProcessId, 2).SinceMinor(1),
                FABRIC_FIELD_N(path, 3).SinceMinor(1),
                FABRIC_FIELD_N(parameters, 4).SinceMinor(1),
                FABRIC_FIELD_N(environment, 5).SinceMinor(1),
                FABRIC_FIELD_N(type, 6).SinceMinor(1))
};

}  // namespace Settings
}  // namespace Supervisor
}  // namespace Loom

// Every program that links these types reads or writes them on the wire: the
// wire-strategy serializers are compiled once, in sv_types.cpp.
#define LOOM_SV_WIRE_SERIALIZER(Prefix, T)                                                  \
  Prefix template void fabric::Serialization::Serializer<T>::Serialize<                     \
      Loom::protocol::ProtocolSerializationStrategy>(                                       \
      const T&, fabric::Serialization::Container&,                                          \
      const Loom::protocol::ProtocolSerializationStrategy*);                                \
  Prefix template void fabric::Serialization::Serializer<T>::Deserialize<                   \
      Loom::protocol::ProtocolSerializationStrategy>(                                       \
      T&, const fabric::Serialization::Container&,                                          \
      const Loom::protocol::ProtocolSerializationStrategy*);

#define LOOM_SV_FOR_EACH_WIRE_TYPE(X, Prefix)                     \
  X(Prefix, Loom::Supervisor::Settings::CommandError)             \
  X(Prefix, Loom::Supervisor::Settings::ProductIdData)            \
  X(Prefix, Loom::Supervisor::Settings::TaskProcessIdData)        \
  X(Prefix, Loom::Supervisor::Settings::TaskProcessStateData)     \
  X(Prefix, Loom::Supervisor::Settings::TaskDescription)          \
  X(Prefix, Loom::Supervisor::Settings::ResultData)               \
  X(Prefix, Loom::Supervisor::Settings::BLAddress)                \
  X(Prefix, Loom::Supervisor::Settings::ProductData)              \
  X(Prefix, Loom::Supervisor::Settings::ProductResultData)        \
  X(Prefix, Loom::Supervisor::Settings::ProductListResultData)    \
  X(Prefix, Loom::Supervisor::Settings::TaskListResultData)       \
  X(Prefix, Loom::Supervisor::Settings::StartTaskProcessData)     \
  X(Prefix, Loom::Supervisor::Settings::WatchdogStartTaskData)

LOOM_SV_FOR_EACH_WIRE_TYPE(LOOM_SV_WIRE_SERIALIZER, extern)
