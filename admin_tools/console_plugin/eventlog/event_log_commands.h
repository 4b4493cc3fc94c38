// The event-log commands (-E): period, count, query, remove and rotate. With
// --db they work on that event database file (only remove writes to it);
// otherwise they ask the product's event-storage task, which rotate always
// does.
#pragma once

#include <functional>
#include <memory>

#include "admin_tools/console_plugin/command_handler.h"
#include "common_files/transport/sync_transport.h"

// The creators of the command table's event-log rows.
CommandHandlerPtr CreateELPeriodHandler(std::shared_ptr<CommandContext> context);
CommandHandlerPtr CreateELCountHandler(std::shared_ptr<CommandContext> context);
CommandHandlerPtr CreateELQueryHandler(std::shared_ptr<CommandContext> context);
CommandHandlerPtr CreateELRemoveHandler(std::shared_ptr<CommandContext> context);
CommandHandlerPtr CreateELRotateHandler(std::shared_ptr<CommandContext> context);

