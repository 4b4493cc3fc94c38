// The enumerations carried by the supervisor's control commands and watchdog
// messages. Structures hold their bare `Type`: on the wire a signed 32-bit
// number, read back unchecked, so a peer's newer value survives a round trip.
#pragma once

#include "Loom/settings/enum_value.h"

namespace Loom {
namespace Supervisor {
namespace Protocol {

// The outcome of a command; only Ok is success.
struct ErrorType {
  enum Type : int {
    Unknown = 0,
    Ok = 1,
    ExecutionError = 2,
    PathNotFound = 3,
    AccessDenied = 4,
    TooManyProcesses = 5,
    ProductAlreadyExists = 6,
    ProductNotFound = 7,
    ProductAlreadyStarted = 8,
    ProductNotStarted = 9,
    CommunicationError = 10,
    OperationInProgress = 11,
    TaskProcessNotFound = 12,
  };
  LOOM_ENUMERATION(ErrorType,
                   {Unknown, "Unknown"}, {Ok, "Ok"}, {ExecutionError, "ExecutionError"},
                   {PathNotFound, "PathNotFound"}, {AccessDenied, "AccessDenied"},
                   {TooManyProcesses, "TooManyProcesses"},
                   {ProductAlreadyExists, "ProductAlreadyExists"},
                   {ProductNotFound, "ProductNotFound"},
                   {ProductAlreadyStarted, "ProductAlreadyStarted"},
                   {ProductNotStarted, "ProductNotStarted"},
                   {CommunicationError, "CommunicationError"},
                   {OperationInProgress, "OperationInProgress"},
                   {TaskProcessNotFound, "TaskProcessNotFound"})
};

}  // namespace Protocol
}  // namespace Supervisor

namespace Settings {

// What a supervised process is. 0 (None) is only the value of a fresh
// structure and has no name.
struct TaskProcessType {
  enum Type : int {
    None = 0,
    Task = 1,           // started on request of the product's business logic
    BusinessLogic = 2,  // a product's main process
  };
  LOOM_ENUMERATION(TaskProcessType, {Task, "Task"}, {BusinessLogic, "BusinessLogic"})
};

// The state of a product or task process. 0 (None) is only the value of a
// fresh structure and has no name.
struct TaskProcessState {
  enum Type : int {
    None = 0,
    Stopped = 1,
    Stopping = 2,
    Started = 3,
    Starting = 4,
  };
  LOOM_ENUMERATION(TaskProcessState,
                   {Stopped, "Stopped"}, {Stopping, "Stopping"}, {Started, "Started"},
                   {Starting, "Starting"})
};

}  // namespace Settings
}  // namespace Loom
