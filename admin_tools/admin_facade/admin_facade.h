// The desktop client's single entry to the product's services. It finds the
// business-logic service (transp_utils.h), builds the business-logic clients
// on the transport it gets, finds the quarantine, statistics and
// event-storage tasks by class and binds one client to each, turns error
// replies into its own exceptions, and traces to the category "admin"
// (admin_trace.h), timing its operations (DebugTiming).
//
// Every request has the request deadline (libnet/request_deadline.h): a
// service that does not answer in time is a failed call
// (TranspUtils::DeadlineError), after which the service API drops the cached
// clients, whose connection is out of step.
//
// Clients. The business-logic address is found once (the two files, then
// the supervisor: transp_utils.h) and kept with every client built on it: the
// settings and task managers, the quarantine, statistics and event-storage
// clients and the business-logic task-commands client are built on first use,
// each on a connection of its own, and kept until resetClients(), which the
// service API calls after any failed call: only a failure makes a new
// discovery. Failures of discovery, connection or protocol propagate
// unchanged and leave the cached clients as they were.
//
// Threads: the facade has no lock of its own. Its callers (the service API,
// the event thread's subscription) hold the privilege guard, whose
// process-wide lock serialises every use; only the creation in get() is safe
// by itself. Tasks handed in must not be empty.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Loom/protocol/sync_client.h"
#include "admin_tools/admin_facade/task_settings.h"
#include "bl_iface/bl_commands.h"
#include "bl_iface/control_types.h"
#include "bl_iface/settings_manager_proxy.h"
#include "bl_iface/task_manager_proxy.h"
#include "common_files/transport/async_transport.h"
#include "common_files/transport/sync_transport.h"
#include "event_storage/src/client/sync_client.h"
#include "event_manager_iface/event_type.h"
#include "event_storage/src/demux_notifier.h"
#include "libnet/poll_interfaces.h"
#include "quarantine_iface/src/quarantine_protocol.h"
#include "schedule/src/settings/schedule_settings.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace EventManagerIface::Events {
class IEventHandlers;
}

namespace Vigil {

class AdminFacade {
 public:
  // A business-logic reply whose error type is not 1 (success). The message
  // is " Code: <type> Ext.: <code> Desc: <description>".
  class CommandException : public std::runtime_error {
   public:
    explicit CommandException(const Vigil::Settings::CommandError& error);
    const Vigil::Settings::CommandError& error() const { return error_; }

   private:
    Vigil::Settings::CommandError error_;
  };

  // A quarantine reply whose error type is not 0; the same message form.
  class QuaException : public std::runtime_error {
   public:
    explicit QuaException(const Vigil::Quarantine::CommandError& error);
    const Vigil::Quarantine::CommandError& error() const { return error_; }

   private:
    Vigil::Quarantine::CommandError error_;
  };

  using TaskP = BLIface::Proxy::TaskP;
  using QuaClient = Vigil::Quarantine::QuarantineProtocol<Loom::protocol::SyncClient>;
  using StatClient = Vigil::Statistics::StatisticsProtocol<Loom::protocol::SyncClient>;
  using EventStorageClient = Vigil::EventStorage::Client::SyncClient;

  // The process's one facade, made by the first call (concurrent first calls
  // make one); it lives until the process ends.
  static std::shared_ptr<AdminFacade> get();
  static std::shared_ptr<AdminFacade> instance() { return get(); }

  // Every member empty. The process uses get(); tests build their own.
  AdminFacade() = default;
  AdminFacade(const AdminFacade&) = delete;
  AdminFacade& operator=(const AdminFacade&) = delete;

  // ---- Quarantine (task class 258); QuaException for an error reply, the
  // caller's out-parameters then untouched ----
  // The caller's vector is replaced by the objects the filter selects.
  virtual void quaSearch(const Vigil::Quarantine::SQLFilter& filter,
                         std::vector<std::shared_ptr<Vigil::Quarantine::QuarantineObject>>& objects);
  // Restores the object to where it came from.
  virtual void quaRestore(std::int64_t id);
  virtual void quaRemove(std::int64_t id);
  virtual void quaMassRemove(const std::wstring& filter);
  virtual void quaGetOne(std::uint64_t id, Vigil::Quarantine::QuarantineObject& object);
  // Count and size of the objects the filter selects (empty: all).
  virtual Vigil::Quarantine::StatResult quaInfo(const std::wstring& filter);
  virtual TaskP quaTask();

  // ---- Tasks, settings and schedules ----
  // std::runtime_error "Couldn't find task with id <id>" when none has it.
  virtual TaskP getTask(std::int64_t id);
  // The task's settings, by its class; std::runtime_error "Unknown task
  // class (<class>)" for a class outside the table.
  virtual TaskSettings getTaskSettings(TaskP task);
  virtual void setTaskSettings(TaskP task, const TaskSettings& settings);
  virtual ConfiguratorIface::Settings::ProductSettings getProductSettings();
  virtual void setProductSettings(const ConfiguratorIface::Settings::ProductSettings& settings);
  // Appends every configured task, in the service's order.
  virtual void getTaskList(std::vector<TaskP>& tasks);
  // Appends the tasks of `task_class`; the vector is not cleared.
  virtual void getTaskList(std::vector<TaskP>& tasks, BLIface::Task::TaskClass::Type task_class);
  // The one task of the class; std::runtime_error "Couldn't get task of class
  // <class>" or "More than one task of class <class> found".
  virtual TaskP getSingleTask(BLIface::Task::TaskClass::Type task_class);
  // Start and resume send nothing to a task that is Started or Resumed, stop
  // nothing to a Stopped one, suspend nothing to a Suspended one (an Info
  // record says so); the task's state read first decides.
  virtual void startTask(TaskP task);
  virtual void stopTask(TaskP task);
  virtual void resumeTask(TaskP task);
  virtual void suspendTask(TaskP task);
  virtual void removeTask(TaskP task);
  // std::runtime_error "Couldn't create task" when the service makes none.
  virtual TaskP createTask(const std::wstring& name, const TaskSettings& settings);
  // CommandException for a refusal.
  virtual void rollbackBases();

  // ---- Statistics (task class 262). An interval whose end is 0 is sent as
  // (begin, now) ----
  virtual void getProductInfo(Vigil::Statistics::AVProductInfo& info);
  virtual void getProductStat(Vigil::Statistics::AVProductStatistics& stats,
                              const Vigil::Statistics::DateInterval& interval);
  virtual void getODSStat(Vigil::Statistics::AVODSTasksStatistics& stats,
                          const Vigil::Statistics::DateInterval& interval);
  virtual void getODSTaskStat(Vigil::Statistics::AVODSTasksStatisticsByTaskId& stats, TaskP task);
  // By the run's runtime identifier (statistics command 17).
  virtual void getODSTaskStat(Vigil::Statistics::AVODSTasksStatisticsByTaskId& stats,
                              std::int64_t runtime_id);
  virtual void getOASStat(Vigil::Statistics::AVOASTasksStatistics& stats,
                          const Vigil::Statistics::DateInterval& interval);
  virtual void getUpdateStat(Vigil::Statistics::AVUpdateStatistics& stats,
                             const Vigil::Statistics::DateInterval& interval);
  virtual void getQuaStat(Vigil::Statistics::AVQuarantineStatistics& stats,
                          const Vigil::Statistics::DateInterval& interval);
  virtual void getUpdateStat(std::int64_t task_id, Vigil::Statistics::AVUpdateStatistics& stats,
                             const Vigil::Statistics::DateInterval& interval);
  // The caller's list is replaced by the `count` most found threats.
  virtual void getTopViruses(
      std::uint32_t count, const Vigil::Statistics::DateInterval& interval,
      std::vector<std::shared_ptr<Vigil::Statistics::AVVirusesStatistics>>& list);

  // Scans the request's files; a refusal throws the reply's
  // Vigil::Settings::CommandError itself, the caller's counters untouched.
  virtual void scanFile(const Vigil::Settings::ScanRequest& request,
                        Vigil::Statistics::AVODSTasksStatisticsByTaskId& stats);

  // CommandException for a refusal; getTaskSchedule never returns false.
  virtual void setTaskSchedule(TaskP task,
                               const Vigil::Settings::Schedule::ScheduleSettings& schedule);
  virtual bool getTaskSchedule(TaskP task, Vigil::Settings::Schedule::ScheduleSettings& schedule);
  virtual Vigil::Settings::Schedule::QueryResult scheduleQuery(
      std::uint64_t task_id, Vigil::Settings::Schedule::QueryType::Type type,
      const Vigil::Statistics::DateInterval& interval);

  // ---- Event storage (task class 259) ----
  // Hands at most 10000 events (whatever `limit` says) from `offset` on to
  // `notifier`, on the calling thread, inside the call.
  virtual void eventStorageSearch(const std::wstring& filter, std::uint32_t limit,
                                  std::uint32_t offset,
                                  Vigil::EventStorage::IObjectDemuxNotifier& notifier);
  virtual std::uint64_t eventStorageCount(const std::wstring& filter);

  virtual ~AdminFacade() = default;

  // ---- Clients ----
  // A new connection to the business-logic service, kept as the current one,
  // at the address found by the first call since resetClients().
  virtual CommonFiles::Transport::SyncTransportP getBLTransport();
  // A new asynchronous connection driven by `poller`; nothing is kept.
  virtual CommonFiles::Transport::AsyncTransportP getAsyncBLTransport(
      std::weak_ptr<Net::IPoller> poller);
  // Task-bound clients, built on first use (the task found by class, a new
  // connection) and kept. Task ids of 2^32 or more are refused
  // (std::out_of_range): cut to 32 bits they would address another task.
  virtual std::shared_ptr<QuaClient> getQuaClient();
  virtual std::shared_ptr<StatClient> getStatClient();
  virtual std::shared_ptr<EventStorageClient> getEventStorageClient();
  // Built on first use, on a new connection, and kept.
  virtual std::shared_ptr<BLIface::Proxy::ISettingsManagerSync> getSettingsManager();
  virtual std::shared_ptr<BLIface::Proxy::ITaskManagerSync> getTaskManager();
  // Built on first use (identifiers 0 and 0) and kept.
  virtual std::shared_ptr<BLIface::BLTaskCommandsSync> getBLTaskCommands();
  // Drops every cached client and the business-logic address.
  virtual void resetClients();

  // Start (resume = false) or resume the task unless it is Started or
  // Resumed.
  void startResumeTask(TaskP task, bool resume);

  // ---- Live events (event_manager_subscription.cpp) ----
  // One call waits for network activity on the subscription (or its
  // time-out) and handles what came: connections of the event manager,
  // events, their acknowledgements, every handler call on the calling
  // thread. Copies share one subscription, which is deleted at the event
  // manager, its poll loop shut down and its socket removed when the last
  // copy goes (failures of that teardown are dropped). A call throws what a
  // handler threw (the handler's exception ends the call, not only the
  // connection that delivered the event) and the poll loop's Net::Error.
  using EventPollFunction = std::function<void()>;
  // A subscription's poll function and its stop: callable from any thread,
  // it wakes a poll call under way through the loop's pipe and makes it and
  // every later one return at once, without handling anything more. An empty
  // stop (a subscription made from a bare poll function) stops nothing.
  struct EventSubscription {
    EventSubscription() = default;
    EventSubscription(EventPollFunction poll_function, std::function<void()> stop_function = {})
        : poll(std::move(poll_function)), stop(std::move(stop_function)) {}
    EventPollFunction poll;
    std::function<void()> stop;
  };

  // Subscribes `handlers` at the event manager (the single task of class 10)
  // for every event whose task is in `task_ids` and whose type is in
  // `event_types` (an empty list admits all), not persistently, with the
  // listening socket "<folder>/event_listener<pid hex><random hex>" (mode
  // 0600, open to root and this process's real user only). Order: socket,
  // business-logic connection, event-manager task, registration. Throws what
  // the step that failed threw (the socket's CommonFiles::SystemException or
  // Net::Error, the road's errors, getSingleTask's std::runtime_error,
  // std::out_of_range for a task id of 2^32 or more, the refusal's
  // EventManagerIface::Settings::Error, the protocol's errors); what was
  // built is released again then: no socket file and no registration stay
  // behind.
  EventPollFunction eventManagerSubscribe(
      const std::string& folder,
      const std::shared_ptr<EventManagerIface::Events::IEventHandlers>& handlers,
      const std::vector<std::int64_t>& task_ids,
      const std::vector<EventManagerIface::EventTypeEnum::Type>& event_types);
  // The same, with the subscription's stop.
  EventSubscription eventManagerSubscription(
      const std::string& folder,
      const std::shared_ptr<EventManagerIface::Events::IEventHandlers>& handlers,
      const std::vector<std::int64_t>& task_ids,
      const std::vector<EventManagerIface::EventTypeEnum::Type>& event_types);

 private:
  std::shared_ptr<QuaClient> quarantine_;
  std::string bl_address_;  // empty: not found since the last reset
  CommonFiles::Transport::SyncTransportP transport_;
  std::shared_ptr<BLIface::Proxy::ISettingsManagerSync> settings_manager_;
  std::shared_ptr<BLIface::Proxy::ITaskManagerSync> task_manager_;
  std::shared_ptr<BLIface::BLTaskCommandsSync> task_commands_;
  std::shared_ptr<StatClient> statistics_;
  std::shared_ptr<EventStorageClient> event_storage_;
};

}  // namespace Vigil
