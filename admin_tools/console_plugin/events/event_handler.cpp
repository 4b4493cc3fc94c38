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

CallbackEventHandler::~CallbackEventHandler() {
  try {
    WriteKept();
  } catch (...) {
  }
}

void CallbackEventHandler::FlushWhenIdle(EventRecordWriter::Scheduler schedule) {
  schedule_ = std::move(schedule);
  // The output's flush is run by WriteKept, once for the events it writes.
  output_.FlushWhenIdle([this](std::function<void()> flush) { flush_ = std::move(flush); });
}

void CallbackEventHandler::WriteKept() {
  std::vector<std::function<void()>> kept;
  kept.swap(kept_);
  for (auto& write : kept) write();
  if (!flush_) return;
  std::function<void()> flush;
  flush.swap(flush_);
  flush();
}

void CallbackEventHandler::Flush() {
  WriteKept();
  output_.Flush();
}
