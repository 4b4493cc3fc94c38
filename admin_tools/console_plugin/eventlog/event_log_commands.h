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

#ifdef HALVGARD_CONSOLE_TEST_HOOKS
namespace event_log_testing {
// The connection to the business-logic service the commands use instead of
// the product's; an empty function puts the product's road back.
void SetBLTransport(std::function<CommonFiles::Transport::SyncTransportP()> make);
}  // namespace event_log_testing
#endif
