#include "admin_tools/console_plugin/events/event_handler.h"

#include <cassert>

CallbackEventHandler::CallbackEventHandler(std::function<void()> shutdown, FailFn fail,
                                           const std::string& file_name,
                                           Loom::SerializeUtil::DataFormat::Type format,
                                           std::ostream& standard_output,
                                           std::ostream& standard_error)
    : output_(file_name, format, standard_output, standard_error),
      shutdown_(std::move(shutdown)),
      fail_(std::move(fail)) {
  assert(shutdown_ && fail_);
}
