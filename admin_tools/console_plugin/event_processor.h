// Runs a command that waits for the product's events: the command's listener
// gets a poll loop on a second thread and a subscription at the event manager
// while the command's work runs on the main thread.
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
  // result, or 1 when it stored none.
  //
  // With one: SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGQUIT only mark that a
  // signal came (for the rest of the process); the listener registers with a
  // new network manager; its address is subscribed, with its filter, at the
  // event manager (the running class-10 task, reached through the
  // business-logic service: "Couldn't access the EventManager task." when
  // none runs; "there is another active subscription; you will need to
  // delete it to create a new one." when the client holds one). The poll
  // loop runs on a second thread while the wrapped command runs here; every
  // 250 ms the loop is stopped once when a signal came or the command's
  // result is 1 or 2 (1 when it stored none), or, for a listener that ends
  // with the product (EndsWithTheProduct), when the product's
  // business-logic socket refuses connections (looked at every 2 s). After
  // the loop the subscription is deleted (a failed exchange, a product gone
  // included, is ignored) and an error of the loop's thread is raised;
  // otherwise the listener's result, or the command's.
  //
  // Any other failure once the loop thread may run: "Error: Event handling
  // failure" on standard error, the loop stopped and joined, the
  // subscription deleted as far as possible, the listener released (its
  // socket and folder removed), output flushed, and exit status 1 (the
  // error is marked as already shown). Once subscribed, every failure
  // deletes the subscription on the way out.
  int doExecute() override;

 private:
  CommandHandlerPtr handler_;
};

namespace event_processor_detail {
// True once one of the signals came.
bool SignalReceived();
}  // namespace event_processor_detail
