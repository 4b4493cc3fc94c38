// The output of a command that prints the product's events as they come:
// standard output or a file, one record per event (event_serializer.h),
// numbered 0, 1, ... in the order they are written, whatever their type.
//
// Records are kept in a buffer and written out by Flush: once the network
// loop has nothing waiting (FlushWhenIdle), so a burst of events costs one
// write and a lone event leaves while the event manager prepares the next;
// without a loop, at once. The last records leave when the writer goes.
//
// Used on one thread at a time (the network loop's, once the wait runs), so
// the counter, the buffer and the stream take no lock.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "Loom/protocol/messages.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/pw_utils.h"
#include "common_files/folder.h"

// Raises an application error on the network loop's thread, outside the
// connection's own error handling, so that it ends the wait and the event
// processor carries it to the main thread (start_task_listener.h).
using FailFn = std::function<void(const application_error&)>;

class EventRecordWriter {
 public:
  // An empty `file_name` writes to `standard_output` after "Waiting for
  // events from EventManager." on `standard_error`. Otherwise the file is
  // truncated or created (OpenFollowedFile, output_file.h: a link under the
  // name, a file with a second name, another user's file in a sticky folder,
  // a FIFO or a socket are refused and left as they are), and
  // application_error "Couldn't open for output the file %1%." is thrown
  // before anything is written when it cannot be;
  // "Waiting for events from EventManager; the events will be saved to
  // %1%." goes to `standard_error`. With XML the declaration line goes first
  // to the output: the records that follow have no enclosing element; when
  // it cannot be written, application_error "Couldn't write to the file
  // %1%." (or "Couldn't write to the standard output.") is thrown.
  EventRecordWriter(const std::string& file_name, Loom::SerializeUtil::DataFormat::Type format,
                    std::ostream& standard_output, std::ostream& standard_error);
  // Writes out what is left; a failure then is only lost, as the run ends.
  ~EventRecordWriter();
  EventRecordWriter(const EventRecordWriter&) = delete;
  EventRecordWriter& operator=(const EventRecordWriter&) = delete;

  // How a flush is put off until the loop is idle: `schedule` takes the
  // flush and runs it later on the same thread (Net::Manager::WhenIdle).
  using Scheduler = std::function<void(std::function<void()>)>;
  void FlushWhenIdle(Scheduler schedule) { schedule_ = std::move(schedule); }

  // One record: the payload with its user names filled in, the next event
  // number, the low 32 bits of `task_id` and the time now. It is written
  // out at once without a scheduler, else by the flush it schedules. A record
  // the output did not take (a full disk, a closed pipe) throws the
  // application_error of the constructor's failed write: the command fails.
  // The payload is taken by value: a caller that keeps its own copy moves
  // it in.
  template <class Payload>
  void Write(Vigil::Events::EventType::Type id, Payload payload, Loom::protocol::id_t task_id) {
    Vigil::PwUtils::PatchUserNames(payload);
    console_events::AppendEventDated(pending_, format_, id, payload,
                                     static_cast<unsigned int>(task_id),
                                     static_cast<unsigned int>(counter_), DateNow(), &ini_room_);
    ++counter_;
    if (!schedule_) {
      Flush();
    } else if (!flush_scheduled_) {
      flush_scheduled_ = true;
      schedule_([this] {
        flush_scheduled_ = false;
        Flush();
      });
    }
  }

  // Writes the buffered records to the output and flushes it. Throws the
  // constructor's application_error for a failed write when the output fails;
  // the records are lost then.
  void Flush();

  std::uint64_t EventsHandled() const { return counter_; }

 private:
  [[noreturn]] void FailedWrite() const;
  // The local time now as a record's date. Events come many a second, so
  // the text of the last second is kept: the local time's look-up (the time
  // zone's rules, under the C library's lock) is made once a second.
  const std::string& DateNow();

  std::string file_name_;
  Loom::SerializeUtil::DataFormat::Type format_;
  std::ostream* os_;
  CommonFiles::Descriptor fd_;  // the named file, written in place so a reader can follow it
  std::unique_ptr<std::streambuf> buffer_;
  std::unique_ptr<std::ostream> file_;
  std::uint64_t counter_ = 0;
  std::string pending_;
  Scheduler schedule_;
  bool flush_scheduled_ = false;
  std::time_t date_time_ = 0;
  std::string date_;  // the text of date_time_; empty before the first record
  console_events::IniRoom ini_room_;  // what each text record's payload is written with
};
