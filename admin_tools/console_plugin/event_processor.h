// Runs a command that waits for the product's events: the command's listener
// gets the events while the command's work runs on the main thread.
#pragma once

#include "admin_tools/console_plugin/command_handler.h"

class EventProcessor : public CommandHandlerBase {
 public:
  // `handler` must not be empty; the processor owns it from now on.
  explicit EventProcessor(CommandHandlerPtr handler);

  // The wrapped command's name and context: both share one result.
  const char* GetName() const override { return handler_->GetName(); }
  std::shared_ptr<CommandContext> GetCtx() const override { return handler_->GetCtx(); }

  const CommandHandlerBase& Wrapped() const { return *handler_; }

 protected:
  // Without a listener the wrapped command runs as it would unwrapped; its
  // result, or 1 when it stored none. Subscribing a listener is not wired to
  // the event manager yet: a command that offers one fails with
  // "Waiting for events is not available yet.".
  int doExecute() override;

 private:
  CommandHandlerPtr handler_;
};
