// The wait-events command: subscribes for every event of every task and
// prints each as it comes (name=value text on standard output, or XML into
// the file of --file) until a signal, until the event manager's delivery
// fails or closes (CallbackEventHandler::ForConnection), or until the
// product is gone. The event processor drives it.
#pragma once

#include <memory>
#include <string>

#include "Loom/serialize_util/data_format.h"
#include "admin_tools/console_plugin/command_handler.h"
#include "admin_tools/console_plugin/events/event_handler.h"
#include "admin_tools/console_plugin/events/socket_event_listener.h"

// The listener of wait-events: every event of every task, through
// CallbackEventHandler.
class WaitEventsListener : public SocketEventListener<CallbackEventHandler> {
 public:
  // Prints the waiting message and opens the output (CallbackEventHandler).
  WaitEventsListener(const std::string& file_name, Loom::SerializeUtil::DataFormat::Type format);
  // "Waiting for events has been stopped." on standard error, then the
  // socket file and the folder are removed.
  ~WaitEventsListener() override;

  std::uint64_t EventsHandled() const { return handler_->EventsHandled(); }

  // The product's end ends the wait as the event manager's close does.
  bool EndsWithTheProduct() const override { return true; }
};

class SubscribeAndWaitEventsHandler : public CommandHandler {
 public:
  explicit SubscribeAndWaitEventsHandler(std::shared_ptr<CommandContext> context)
      : CommandHandler(std::move(context)) {}

  const char* GetName() const override { return "wait-events"; }
  // A new WaitEventsListener: text on standard output, or XML into the file
  // of option "file". Throws application_error "Filename is empty" for an
  // empty file name, before anything is made or printed.
  std::shared_ptr<EventListener> GetEventListener() override;

 protected:
  int doExecute() override { return 0; }
};

// The command table's creator of wait-events.
CommandHandlerPtr CreateSubscribeAndWaitEventsHandler(std::shared_ptr<CommandContext> context);
