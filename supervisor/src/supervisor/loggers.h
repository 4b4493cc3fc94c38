// The trace categories of the supervisor's components:
//
//   SPOOR_TRACE(spoor::Category<Loom::Supervisor::logger_storage>, spoor::TraceLevel::Debug)
//       << "opened " << path;
#pragma once

#include "spoor/category.h"

namespace Loom::Supervisor {

#define HALVGARD_SUPERVISOR_LOGGER(tag, category_name) \
  struct tag {                                         \
    static const char* name() { return category_name; } \
  };

HALVGARD_SUPERVISOR_LOGGER(logger_main, "main")                        // main supervisor
HALVGARD_SUPERVISOR_LOGGER(logger_storage, "storage")                  // registry storage
HALVGARD_SUPERVISOR_LOGGER(logger_process_manager, "process-mgr")      // task process manager
HALVGARD_SUPERVISOR_LOGGER(logger_product, "product")                  // product
HALVGARD_SUPERVISOR_LOGGER(logger_product_notifier, "product-notify")  // product notifier
HALVGARD_SUPERVISOR_LOGGER(logger_product_manager, "product-mgr")      // product manager
HALVGARD_SUPERVISOR_LOGGER(logger_commands_server, "control-commands") // control commands
HALVGARD_SUPERVISOR_LOGGER(logger_watchdog_big, "watchdog-big")        // big watchdog
HALVGARD_SUPERVISOR_LOGGER(logger_watchdog_small, "watchdog-small")    // small watchdog

#undef HALVGARD_SUPERVISOR_LOGGER

}  // namespace Loom::Supervisor
