// The desktop client's event thread: it subscribes to the product's event
// manager for every event of every task, polls the subscription for ever and
// turns each event into toolkit events for one receiver on the GUI thread
// (the tray icon): MessagePopupEvent for a balloon, TaskChangedEvent when a
// task's state changed, UpdateStateEvent once per subscription made.
//
// The event thread never touches a widget and never waits for the GUI
// thread: everything it hands over goes through QCoreApplication::postEvent.
// It reads the preferences (Settings, whose values are atomic) and the
// translators, and looks tasks up through the service API, which takes the
// process-wide privilege lock for its call, as the subscription does.
//
// Whatever ends a subscription (no event manager, a protocol error, a handler
// that threw) is written as a debug line, shown as a critical balloon at the
// debug level, and followed by a pause of one second and a new subscription,
// until the thread is stopped. The handler object serves every subscription.
//
// The thread uses the receiver, the preferences and the facade, which die
// with the application object and the process's statics: its owner stops it
// (stop(), or the destructor) before they go. A stop wakes a poll call under
// way through its loop's pipe and cuts a pause short.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QStringList>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/qtgui/src/gui_events.h"
#include "admin_tools/qtgui/src/task_wrapper.h"
#include "common_files/ipc_thread.h"
#include "common_files/mutex.h"
#include "event_manager_iface/event_handlers.h"
#include "event_manager_iface/event_type.h"

namespace VigilManager {

// What the event thread takes from the rest of the client.
struct EventThreadServices {
  // Subscribes `handlers` to every event of every task with the listening
  // socket in `folder`; throws what the subscription throws. Called inside
  // the privileged section of eventLoop.
  // A subscription without a stop function must return from its poll calls
  // by itself for a stop to end the thread.
  std::function<Vigil::AdminFacade::EventSubscription(
      const std::string& folder, const std::shared_ptr<EventManagerIface::Events::IEventHandlers>&)>
      subscribe;
  // The task with this persistent identifier; false when it cannot be had.
  std::function<bool(TaskId, TaskPWrapper&)> getTask;
  // The pause before a new subscription; false ends the thread. Unset: one
  // second that a signal does not cut short and a stop does.
  std::function<bool()> pause;
};

// The client's own: the process's admin facade's subscription (with its
// stop), the service API's task look-up, the thread's own pause.
EventThreadServices defaultEventThreadServices();

// Applies the balloon's shortening to every line: a path after ": " that
// leaves at least 50 characters before a comma keeps its first component
// and its last two ("object: /home/.../final/report.pdf"); then every run of
// more than 50 characters without white space keeps 50 and gets "...".
QStringList shortenPopupLines(QStringList lines);

class EventThread {
 public:
  class EventHandlers : public EventManagerIface::Events::IEventHandlers {
   public:
    // `receiver` is not owned and must outlive every handler call.
    EventHandlers(QObject* receiver, std::function<bool(TaskId, TaskPWrapper&)> getTask);
    ~EventHandlers() override = default;

#define HALVGARD_GUI_ON_(id, name, suffix, payload)                                        \
  void On##suffix(const payload& data, unsigned long long task, unsigned long long second) \
      override;
    HALVGARD_EVENT_TABLE(HALVGARD_GUI_ON_)
#undef HALVGARD_GUI_ON_

    // A warning of three lines ("Unknown event", the event and task ids) at
    // the warnings level with the other category on.
    void OnUnknownEventHandler(unsigned long long eventId, unsigned long long task,
                               unsigned long long third) override;
    // A critical "Anti-Virus is not available. ..." at the errors level, then
    // throws a copy of `error`, which ends the subscription.
    void OnErrorHandler(const Loom::protocol::Error& error) override;

   private:
    // Every operation but the task-state one: the preferences decide, the
    // lines are shortened, the balloon posted.
    template <EventManagerIface::EventTypeEnum::Type Id, class Payload>
    void handle(const Payload& data, unsigned long long task);
    void taskStateChanged(const Loom::Events::Settings::TaskStateEventData& data,
                          unsigned long long task);
    void post(QEvent* event);

    QObject* receiver_;
    std::function<bool(TaskId, TaskPWrapper&)> getTask_;
  };

  // Starts the thread at once. Throws CommonFiles::Ipc::Exception when it
  // cannot be started. `receiver` must outlive the thread.
  explicit EventThread(QObject* receiver);
  EventThread(QObject* receiver, EventThreadServices services);
  // Stops the thread (stop()).
  ~EventThread();
  EventThread(const EventThread&) = delete;
  EventThread& operator=(const EventThread&) = delete;

  // Ends the thread and waits for it: a poll call under way is woken, a
  // pause cut short, and the subscription released (deleted at the event
  // manager, its socket removed) before this returns; nothing is posted
  // afterwards. Called from any thread but the event thread; a second call,
  // or one after the thread ended by itself, only waits.
  void stop();

  // The thread's body: subscribe, poll; on failure report, pause and
  // subscribe again, until stopped or a pause answers false.
  void* start();
  // One subscription, made inside a privileged section (GetPrivilegesGuard),
  // then polled outside it until something throws or the thread is stopped.
  void eventLoop();

 private:
  bool stopping() const;
  // The thread's own pause: one second, or less when stopped; false when
  // stopped.
  bool pause();

  QObject* receiver_;
  EventThreadServices services_;
  std::shared_ptr<EventHandlers> handlers_;
  mutable CommonFiles::Mutex mutex_;
  CommonFiles::CondVar stopped_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  // The stop of the subscription being polled; empty between subscriptions.
  std::function<void()> stopPoll_ GUARDED_BY(mutex_);
  CommonFiles::Ipc::thread thread_;
};

}  // namespace VigilManager
