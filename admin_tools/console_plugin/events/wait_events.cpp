/*
 * Chooses where and how wait-events writes, then builds the listener that does it. The handler
 * gets two callbacks, one that shuts the listener's loop down and one for failures, so event
 * delivery itself can end the wait.
 */
#include "admin_tools/console_plugin/events/wait_events.h"

#include <iostream>

#include "admin_tools/console_plugin/app_error.h"
#include "libnet/poll_loop.h"

using Loom::SerializeUtil::DataFormat;

WaitEventsListener::WaitEventsListener(const std::string& file_name, DataFormat::Type format) {
  // The handler calls this only on the loop's thread, which ends before the
  // listener does.
  handler_ = std::make_shared<CallbackEventHandler>([this] { Shutdown(); }, FailOnLoopOf(this),
                                                    file_name, format);
}

WaitEventsListener::~WaitEventsListener() {
  std::cerr << "Waiting for events has been stopped." << std::endl;
}

std::shared_ptr<EventListener> SubscribeAndWaitEventsHandler::GetEventListener() {
  std::string file_name;
  DataFormat::Type format = DataFormat::Ini;
  if (GetOptions().count("file")) {
    file_name = GetOptions()["file"].as<std::string>();
    // Tested only when the option is present: without it file_name stays empty and Ini is kept,
    // while an explicit empty name throws.
    if (file_name.empty()) throw application_error("Filename is empty", APP_ERROR_CONTEXT());
    format = DataFormat::Xml;
  }
  return std::make_shared<WaitEventsListener>(file_name, format);
}

CommandHandlerPtr CreateSubscribeAndWaitEventsHandler(std::shared_ptr<CommandContext> context) {
  return std::make_shared<SubscribeAndWaitEventsHandler>(std::move(context));
}
