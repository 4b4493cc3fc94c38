#include "admin_tools/console_plugin/event_processor.h"

#include <cassert>
#include <utility>

#include "admin_tools/console_plugin/app_error.h"

EventProcessor::EventProcessor(CommandHandlerPtr handler) : handler_(std::move(handler)) {
  assert(handler_ && "Nothing to wrap");
}

int EventProcessor::doExecute() {
  if (handler_->GetEventListener())
    throw application_error("Waiting for events is not available yet.", APP_ERROR_CONTEXT());
  handler_->Execute();
  return handler_->GetResult().value_or(1);
}
