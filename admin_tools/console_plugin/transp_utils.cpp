#include "admin_tools/console_plugin/transp_utils.h"

#include <cstdio>

const char* sv_error_type_to_str(Loom::Supervisor::Protocol::ErrorType::Type type) {
  using E = Loom::Supervisor::Protocol::ErrorType;
  switch (type) {
    case E::Unknown: return "Unknown";
    case E::Ok: return "OK";
    case E::ExecutionError: return "An execution error occurred";
    case E::PathNotFound: return "The specified path wasn't found";
    case E::AccessDenied: return "Access denied";
    case E::TooManyProcesses: return "Too many processes";
    case E::ProductAlreadyExists: return "The application already exists";
    case E::ProductNotFound: return "The application wasn't found";
    case E::ProductAlreadyStarted: return "The application already started";
    case E::ProductNotStarted: return "The application isn't started";
    case E::CommunicationError: return "A communication error occurred";
    case E::OperationInProgress: return "The operation is in progress";
    case E::TaskProcessNotFound: return "Couldn't find the task's process";
  }
  // A peer's newer value: the buffer is per thread so two threads' texts
  // never mix.
  thread_local char unknown[32];
  std::snprintf(unknown, sizeof unknown, "Unknown code(%d)", static_cast<int>(type));
  return unknown;
}
