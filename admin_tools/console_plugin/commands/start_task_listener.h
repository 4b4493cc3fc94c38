// The listeners that follow the task start-task starts. start-task runs
// inside the event processor, which subscribes the listener to the events
// of that one task before the task is started:
//
// - with "wait-events", StartTaskTotalListener prints every event of the task
//   (name=value text on standard output, or XML into the file of "file") and
//   ends the wait when the task stops or fails; a failed task, or an error of
//   the event manager's connection (its closing included), makes the exit
//   status 2;
// - without it, StartTaskErrorListener prints nothing and ends the wait once
//   the task reports Started, Stopped or Failed.
//
// With both, an on-access task whose kernel interceptor is missing fails the
// command (exit status 1) with a message about the kernel module.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include <boost/program_options/variables_map.hpp>

#include "Loom/events/framework_events.h"
#include "Loom/serialize_util/data_format.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/command_context.h"
#include "admin_tools/console_plugin/event_listener.h"
#include "admin_tools/console_plugin/events/event_handler.h"
#include "admin_tools/console_plugin/events/event_record_writer.h"
#include "admin_tools/console_plugin/events/socket_event_listener.h"

// start-task's listener for the run's options: the task named by the option
// `command_name` ("start-task"), looked up by name with "use-name" (a
// business-logic connection; application_error "the task name %1% is
// incorrect." when no task has that name), otherwise taken as given
// (start-task itself checks the identifier). With "wait-events" a
// StartTaskTotalListener, otherwise a StartTaskErrorListener; the options'
// errors (StartTaskListenerArgs) and those of opening the output come
// first. Nothing is subscribed or listened to yet: the event processor
// registers the listener.
std::shared_ptr<EventListener> MakeStartTaskListener(const CommandContext& ctx,
                                                     const std::string& command_name);

// The listener's options.
struct StartTaskListenerArgs {
  // From the parsed options: the task selector (TaskIdArgs's errors); with
  // "wait-events", "file" names the output (application_error "Filename is
  // empty" for an empty name) and selects XML. "wait-events" and "progress"
  // without "file" put "Warning: --progress is suppressed by --wait-events
  // option (if you really need them both try to use option --file)" on
  // standard error: the events take standard output, so start-task shows no
  // progress. Without "wait-events", "file" and "progress" are not looked at.
  StartTaskListenerArgs(const char* command, const boost::program_options::variables_map& options);

  bool wait_events;
  std::string file_name;  // empty: standard output
  TaskIdArgs task;
  Loom::SerializeUtil::DataFormat::Type format = Loom::SerializeUtil::DataFormat::Ini;
};

// The message of an on-access task without its kernel interceptor.
inline constexpr const char* kKernelModuleNotLoaded =
    "The Real-time protection could not be started because the kernel module is not loaded. "
    "Check if the kernel module pondix_oas.ko is correctly compiled and properly installed.";

// The handlers run on the network loop's thread, one call at a time. They
// reach their listener only through the functions they are given:
// `shutdown` ends the wait, `set_result` sets the listener's result, and
// `fail` raises an application error on the loop's thread outside the
// connection's own error handling, so that it ends the loop and the event
// processor carries it to the main thread.
using ShutdownFn = std::function<void()>;
using SetResultFn = std::function<void(int)>;

// With "wait-events": every event is written (EventRecordWriter) before its
// rule applies, so the event that ends the wait or fails the command is in
// the output.
class CallbackStartTaskEventHandler
    : public Vigil::EventNotifierAdaptor<CallbackStartTaskEventHandler,
                                         EventManagerIface::Events::Ievent_protocolAsyncHandlers> {
 public:
  // The output is opened as EventRecordWriter opens it (and fails as it
  // fails). None of the functions may be empty.
  CallbackStartTaskEventHandler(ShutdownFn shutdown, SetResultFn set_result, FailFn fail,
                                Loom::protocol::id_t task_id, const std::string& file_name,
                                Loom::SerializeUtil::DataFormat::Type format,
                                std::ostream& standard_output = std::cout,
                                std::ostream& standard_error = std::cerr);

  // TaskStateChanged of the listener's task to Stopped or Failed ends the
  // wait, Failed with result 2; a listener whose task id has all 64 bits set
  // never ends on a state. OASTaskError with reason InterceptorNotFound
  // fails with kKernelModuleNotLoaded.
  template <class Payload>
  void HandleEvent(Vigil::Events::EventType::Type id, const Payload& payload,
                   Loom::protocol::id_t task_id) {
    try {
      output_.Write(id, payload, task_id);
    } catch (const application_error& error) {
      return fail_(error);  // an event that could not be written fails the command
    }
    if constexpr (std::is_same_v<Payload, Loom::Events::Settings::TaskStateEventData>)
      OnTaskState(payload, task_id);
    if constexpr (std::is_same_v<Payload, Vigil::Events::OASTaskErrorEventData>) OnOasError(payload);
  }

  // The connection failed, closed or brought what it cannot read: result 2,
  // then the wait ends.
  void OnError(const Loom::protocol::Error&);

  // The records are flushed through `schedule` (EventRecordWriter).
  void FlushWhenIdle(EventRecordWriter::Scheduler schedule) {
    output_.FlushWhenIdle(std::move(schedule));
  }
  // Writes out the buffered records (EventRecordWriter::Flush).
  void Flush() { output_.Flush(); }

  std::uint64_t EventsHandled() const { return output_.EventsHandled(); }

 private:
  void OnTaskState(const Loom::Events::Settings::TaskStateEventData& state,
                   Loom::protocol::id_t task_id);
  void OnOasError(const Vigil::Events::OASTaskErrorEventData& error);

  EventRecordWriter output_;
  Loom::protocol::id_t task_id_;
  ShutdownFn shutdown_;
  SetResultFn set_result_;
  FailFn fail_;
};

// Without "wait-events": writes nothing. The subscription names the task, so
// any TaskStateChanged to Started, Stopped or Failed ends the wait (task ids
// are not compared); OASTaskError with reason InterceptorNotFound fails with
// kKernelModuleNotLoaded; an error of the connection only ends the wait.
class CallbackStartTaskErrorHandler
    : public Vigil::EventNotifierAdaptor<CallbackStartTaskErrorHandler,
                                         EventManagerIface::Events::Ievent_protocolAsyncHandlers> {
 public:
  // None of the functions may be empty.
  CallbackStartTaskErrorHandler(ShutdownFn shutdown, SetResultFn set_result, FailFn fail);

  template <class Payload>
  void HandleEvent(Vigil::Events::EventType::Type, const Payload& payload, Loom::protocol::id_t) {
    if constexpr (std::is_same_v<Payload, Loom::Events::Settings::TaskStateEventData>)
      OnTaskState(payload);
    if constexpr (std::is_same_v<Payload, Vigil::Events::OASTaskErrorEventData>) OnOasError(payload);
  }

  void OnError(const Loom::protocol::Error&) { shutdown_(); }

 private:
  void OnTaskState(const Loom::Events::Settings::TaskStateEventData& state);
  void OnOasError(const Vigil::Events::OASTaskErrorEventData& error);

  ShutdownFn shutdown_;
  SetResultFn set_result_;
  FailFn fail_;
};

// Subscribes to every event type of one task.
class StartTaskTotalListener : public SocketEventListener<CallbackStartTaskEventHandler> {
 public:
  // Prints the waiting message and opens the output (EventRecordWriter).
  StartTaskTotalListener(Loom::protocol::id_t task_id, const std::string& file_name,
                         Loom::SerializeUtil::DataFormat::Type format);
  // "Waiting for events has been stopped." on standard error, then the
  // socket file and the folder are removed; the output closes with the last
  // reference to the handler.
  ~StartTaskTotalListener() override;

  std::uint64_t EventsHandled() const { return handler_->EventsHandled(); }
};

class StartTaskErrorListener : public SocketEventListener<CallbackStartTaskErrorHandler> {
 public:
  explicit StartTaskErrorListener(Loom::protocol::id_t task_id);
};
