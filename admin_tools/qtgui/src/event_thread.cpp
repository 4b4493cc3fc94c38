/*
 * Runs one background thread that turns product events into posted toolkit events. start() repeats
 * eventLoop(), which subscribes and polls; the poll calls enter EventHandlers, where an event's
 * compile-time rule is weighed against the preferences before any text is built, while task states
 * take a path of their own. An exception from the subscription, a poll or a handler unwinds to
 * start(), which reports it, pauses and tries again. stop() and the loop share stopping_ and
 * stopPoll_ under mutex_: the loop either sees the flag before it publishes its wake-up function,
 * or stop() finds that function and calls it.
 */
#include "admin_tools/qtgui/src/event_thread.h"

#include <chrono>
#include <exception>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QtDebug>

#include "admin_tools/qtgui/src/event_messages.h"
#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "event_manager_iface/event_payloads.h"
#include "event_storage/src/event_severity.h"

namespace VigilManager {

namespace {

using EventManagerIface::EventTypeEnum;

// The persistent identifier of the on-access scan task.
constexpr unsigned long long kOasTaskId = 8;

enum class Level { Errors, Warnings, Info, Debug };
enum class Category { FileScan, Update, Other };

// When an event pops up. What it pops up as is chosen apart: an event of the
// debug level may show as a warning (BalloonOf).
struct PopupRule {
  Level level;
  Category category;
};

// The balloon's kind: how grave the event is, as the product's event log
// keeps it too.
constexpr MessagePopupEvent::MesageType BalloonOf(EventTypeEnum::Type id) {
  using S = Vigil::EventStorage::Severity;
  switch (Vigil::EventStorage::SeverityOf(id)) {
    case S::Info: return MessagePopupEvent::Information;
    case S::Warning: return MessagePopupEvent::Warning;
    case S::Critical: return MessagePopupEvent::Critical;
  }
  return MessagePopupEvent::Information;
}

// The level and category columns of the event table.
constexpr PopupRule RuleOf(EventTypeEnum::Type id) {
  // Each table row becomes one case, its level and category columns pasted in as enumerator names.
  // A new name in those columns therefore needs an enumerator of the same spelling in Level or
  // Category.
  switch (id) {
#define HALVGARD_GUI_RULE_(id, name, suffix, payload, severity, level, category) \
  case EventTypeEnum::et##suffix:                                               \
    return {Level::level, Category::category};
    HALVGARD_EVENT_TABLE_SHOWN(HALVGARD_GUI_RULE_)
#undef HALVGARD_GUI_RULE_
  }
  // handle() stores the result in a constexpr variable, so reaching this throw for an event
  // without a row breaks the build instead of failing at run time.
  throw "an event without a pop-up rule";  // not a constant: only the table's events have one
}

bool LevelEnabled(Level level) {
  const Settings& s = Settings::get();
  switch (level) {
    case Level::Errors: return s.isErrorsEnabled();
    case Level::Warnings: return s.isWarningsEnabled();
    case Level::Info: return s.isInfoEnabled();
    case Level::Debug: return s.isDebugEnabled();
  }
  return false;
}

bool CategoryEnabled(Category category) {
  const Settings& s = Settings::get();
  switch (category) {
    case Category::FileScan: return s.isFileScanEnabled();
    case Category::Update: return s.isUpdateEnabled();
    case Category::Other: return s.isOtherEnabled();
  }
  return false;
}

bool Transitional(Loom::Settings::TaskState::Type state) {
  using S = Loom::Settings::TaskState;
  return state == S::Stopping || state == S::Starting || state == S::Suspending ||
         state == S::Resuming;
}

}  // namespace

// The path rule has to run before the word rule. A long path without spaces is also one long word,
// and cutting it to 50 characters first would lose the file name that the path rule keeps.
QStringList shortenPopupLines(QStringList lines) {
  // The lookahead demands 50 characters without a comma after ": /". The greedy middle then
  // swallows as many components as it can, which leaves the last two for the second group; that
  // group's final part stops at a comma, so text after it survives.
  static const QRegularExpression path(QStringLiteral(R"((?=: /[^,]{50}): (/[^/]+)/.{4,}/([^/]+/[^/,]+))"));
  // The extra \S+ means a run of exactly 50 characters stays as it is, while one of 51 becomes 50
  // and "...".
  static const QRegularExpression word(QStringLiteral(R"((\S{50})\S+)"));
  lines.replaceInStrings(path, QStringLiteral(R"(: \1/.../\2)"));
  lines.replaceInStrings(word, QStringLiteral(R"(\1...)"));
  return lines;
}

// ---- Handlers ----------------------------------------------------------------

EventThread::EventHandlers::EventHandlers(QObject* receiver,
                                         std::function<bool(TaskId, TaskPWrapper&)> getTask)
    : receiver_(receiver), getTask_(std::move(getTask)) {}

// postEvent takes ownership of the event, so it must come from new and must not be touched
// afterwards. The receiver gets it later, on its own thread.
void EventThread::EventHandlers::post(QEvent* event) {
  QCoreApplication::postEvent(receiver_, event);
}

template <EventTypeEnum::Type Id, class Payload>
void EventThread::EventHandlers::handle(const Payload& data, unsigned long long task) {
  // Decided at compile time: the rule look-up in the other branch is not instantiated for the
  // task-state event, and the call here is compiled only for the payload type it accepts.
  if constexpr (Id == EventTypeEnum::etTaskStateChangedEvent) {
    taskStateChanged(data, task);
  } else {
    constexpr PopupRule rule = RuleOf(Id);
    // Both preferences must agree. They are read for each event, so a changed setting applies to
    // the next one without a new subscription.
    if (!LevelEnabled(rule.level) || !CategoryEnabled(rule.category)) return;
    const QStringList lines = shortenPopupLines(eventMessageOf<Id>(data));
    post(new MessagePopupEvent(BalloonOf(Id), lines.join(QLatin1Char('\n'))));
  }
}

#define HALVGARD_GUI_ON_(id, name, suffix, payload)                                     \
  void EventThread::EventHandlers::On##suffix(const payload& data, unsigned long long task, \
                                              unsigned long long) {                    \
    handle<EventTypeEnum::et##suffix>(data, task);                                     \
  }
HALVGARD_EVENT_TABLE(HALVGARD_GUI_ON_)
#undef HALVGARD_GUI_ON_

void EventThread::EventHandlers::taskStateChanged(
    const Loom::Events::Settings::TaskStateEventData& data, unsigned long long task) {
  using S = Loom::Settings::TaskState;
  const S::Type state = data.TaskState;
  // A passing state ends here, before the task look-up, so a stop that goes through Stopping and
  // then Stopped is reported once, for Stopped.
  if (Transitional(state)) return;

  TaskPWrapper wrapper;
  QString name;
  if (getTask_ && getTask_(static_cast<TaskId>(task), wrapper)) {
    name = wrapper.getTaskName();
  } else {
    // A failed look-up may have left something in the wrapper. Resetting it makes the posted
    // TaskChangedEvent carry an empty task, and the balloon names the task by its number, as in
    // "Task 9".
    wrapper = TaskPWrapper();
    name = QStringLiteral("Task %1").arg(static_cast<qulonglong>(task));
  }
  const Settings& settings = Settings::get();
  if (settings.isInfoEnabled() && settings.isOtherEnabled()) {
    post(new MessagePopupEvent(
        MessagePopupEvent::Information,
        name + QStringLiteral(": ") +
            eventMessageOf<EventTypeEnum::etTaskStateChangedEvent>(data).join(QLatin1Char('\n'))));
  }
  // Independent of the information balloon above: at the information level a suspended on-access
  // task yields both, at the warnings level this one alone.
  if (settings.isWarningsEnabled() && settings.isOtherEnabled() && task == kOasTaskId &&
      (state == S::Stopped || state == S::Suspended)) {
    post(new MessagePopupEvent(
        MessagePopupEvent::Warning,
        state == S::Stopped
            ? QCoreApplication::translate("DashBoard", "OAS task is not started")
            : QCoreApplication::translate("DashBoard", "OAS task is suspended")));
  }
  // Posted whatever the preferences say, since they govern balloons and not the receiver's
  // knowledge of task states.
  post(new TaskChangedEvent(wrapper));
}

void EventThread::EventHandlers::OnUnknownEventHandler(unsigned long long eventId,
                                                       unsigned long long task,
                                                       unsigned long long) {
  const Settings& settings = Settings::get();
  if (!settings.isWarningsEnabled() || !settings.isOtherEnabled()) return;
  const QStringList lines =
      eventMessage(static_cast<unsigned int>(eventId), static_cast<unsigned int>(task));
  post(new MessagePopupEvent(MessagePopupEvent::Warning, lines.join(QLatin1Char('\n'))));
}

void EventThread::EventHandlers::OnErrorHandler(const Loom::protocol::Error& error) {
  qDebug().noquote() << QString::fromLatin1(Q_FUNC_INFO) + QStringLiteral(": ") +
                            QString::fromStdString(error.Descr());
  // The balloon must be posted before the throw below, which leaves through the poll call to
  // start(). At the debug level start() adds a second critical balloon for the same error.
  if (Settings::get().isErrorsEnabled()) {
    post(new MessagePopupEvent(
        MessagePopupEvent::Critical,
        QCoreApplication::translate(
            "VigilManagerMessage",
            "Anti-Virus is not available. Please contact your system administrator.")));
  }
  throw error;
}

// ---- The thread ----------------------------------------------------------------

EventThread::EventThread(QObject* receiver) : EventThread(receiver, defaultEventThreadServices()) {}

// The handlers take getTask from the member because the parameter has already been moved from;
// this relies on services_ being declared before handlers_. The thread starts in the body, when
// the mutex, the condition and the flags it uses exist.
EventThread::EventThread(QObject* receiver, EventThreadServices services)
    : receiver_(receiver),
      services_(std::move(services)),
      handlers_(std::make_shared<EventHandlers>(receiver, services_.getTask)) {
  CommonFiles::Ipc::start(thread_, [this] { return start(); });
}

EventThread::~EventThread() {
  try {
    stop();
  } catch (...) {
    // Only a join from the thread itself fails, and no handler owns this.
  }
}

void EventThread::stop() {
  std::function<void()> stopPoll;
  {
    CommonFiles::MutexLock lock(mutex_);
    stopping_ = true;
    // A copy, because the loop may clear stopPoll_ while the function is being called outside the
    // lock. It is empty when no subscription is being polled.
    stopPoll = stopPoll_;
  }
  // pause() tests the flag and waits under the same mutex that guarded the change, so this signal
  // cannot fall between its test and its wait.
  stopped_.SignalAll();
  // Outside the lock: the loop's wake-up is a call out.
  if (stopPoll) stopPoll();
  CommonFiles::Ipc::join(thread_);
}

bool EventThread::stopping() const {
  CommonFiles::MutexLock lock(mutex_);
  return stopping_;
}

bool EventThread::pause() {
  // A supplied pause is not asked once a stop has been requested, and its false ends the thread
  // just as a stop does.
  if (services_.pause) return !stopping() && services_.pause();
  // A condition wait with a deadline: a signal does not cut it short, a stop
  // does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  CommonFiles::MutexLock lock(mutex_);
  // The deadline is absolute, so early wake-ups do not stretch the pause beyond its second; each
  // one tests the flag again.
  while (!stopping_ && stopped_.WaitUntil(mutex_, deadline)) {
  }
  return !stopping_;
}

void* EventThread::start() {
  while (!stopping()) {
    try {
      // Returns normally only when a stop was requested; pause() then answers false and the loop
      // ends. Every other way out is an exception caught below.
      eventLoop();
    } catch (const std::exception& e) {
      const QString text = QString::fromLocal8Bit(e.what());
      qDebug().noquote() << QString::fromLatin1(Q_FUNC_INFO) + QStringLiteral(": ") + text;
      if (Settings::get().isDebugEnabled())
        QCoreApplication::postEvent(receiver_,
                                    new MessagePopupEvent(MessagePopupEvent::Critical, text));
    } catch (...) {
      qDebug().noquote() << QString::fromLatin1(Q_FUNC_INFO) + QStringLiteral(": unknown exception");
      if (Settings::get().isDebugEnabled())
        QCoreApplication::postEvent(
            receiver_, new MessagePopupEvent(MessagePopupEvent::Critical,
                                             QCoreApplication::translate("VigilManagerMessage",
                                                                         "Unknown error")));
    }
    if (!pause()) break;
  }
  return nullptr;
}

void EventThread::eventLoop() {
  // Declared outside the privileged block so that it lives through the polling, and before the
  // Forget object so that it is destroyed after it: stopPoll_ is cleared first, then the
  // subscription is released.
  Vigil::AdminFacade::EventSubscription subscription;
  {
    // The facade has no lock of its own: the subscription shares the one
    // privileged section of the process with the GUI thread's calls. The
    // poll calls, and every handler in them, run outside it.
    GetPrivilegesGuard privileged;
    // Bounded as the windows' calls are: the GUI thread may wait for this
    // section, and a hung service must not hold it for long.
    const CallWait wait;
    subscription = services_.subscribe(
        QDir::tempPath().toStdString(),
        std::static_pointer_cast<EventManagerIface::Events::IEventHandlers>(handlers_));
    QCoreApplication::postEvent(receiver_, new UpdateStateEvent());
  }
  {
    // A stop that came while subscribing found no loop to wake.
    CommonFiles::MutexLock lock(mutex_);
    // Test and publication share one locked section. Were they apart, a stop between them would
    // find no wake-up function and then wait on a poll that nothing interrupts.
    if (stopping_) return;
    stopPoll_ = subscription.stop;
  }
  struct Forget {
    EventThread& thread;
    // Runs when a poll throws as well, so stop() cannot pick up the wake-up function of a
    // subscription that has ended.
    ~Forget() {
      CommonFiles::MutexLock lock(thread.mutex_);
      thread.stopPoll_ = nullptr;
    }
  } forget{*this};
  while (!stopping()) subscription.poll();
}

}  // namespace VigilManager
