// The service API: the functions through which the windows, dialogs and event
// handlers reach the product's services. Each opens a privileged section
// (GetPrivilegesGuard) for its whole call, calls the admin facade and answers
// true or false; no exception gets out. A failed call writes one line to Qt's
// debug output (the function's signature, ": " and the error) and drops the
// facade's cached clients, so that the next call finds the tasks and connects
// again. A privileged section that cannot be opened (this thread holds the
// lock already, as while a file dialog is open; or the ids cannot be raised)
// is a failed call too, with the line, but the clients are kept: the caller
// tries again later. Out-parameters are written as far as the call got.
//
// Calls run on the GUI thread (getTask also on the event thread); the guard
// serialises them with each other and with the event thread's subscription.
//
// How long a call waits (Vigil::TranspUtils::CallBound): a short call, the
// windows' refreshes and clicks, waits for each answer at most shortBound()
// (a healthy answer takes a few milliseconds), so that a hung service costs
// a window that much and no more. A call past its bound marks the services
// not answering (servicesAnswering); until an answer comes again, every
// short call fails at once, without a call or a line, and only
// probeServices asks. Short calls of the GUI thread also fail at once while
// a long operation runs on another thread (longOperationRunning): they would
// wait for its privileged section.
//
// What honestly takes as long as its work (a scan of named files, the export
// of the event log, and every call a window hands to a thread of its own
// inside PatientCalls: a page of up to 10000 events, the custom scan's
// settings written and started) is a long call: it waits for each answer
// the request deadline and on past it while the product answers a short
// request on another connection (Net::ScopedPatience), so neither the
// machine's load nor the size of the work cuts it, and a product that hangs
// still ends it; a cancel flag gives it up.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "admin_tools/qtgui/src/event_history.h"
#include "admin_tools/qtgui/src/task_wrapper.h"
#include "configurator_iface/src/ods_settings.h"
#include "schedule/src/settings/schedule_settings.h"
#include "statistics_iface/src/settings/statistics_types.h"

namespace VigilManager {

typedef Vigil::Settings::ODSSettings ODSSettings;
typedef Vigil::Settings::Schedule::ScheduleSettings ScheduleSettings;
typedef Vigil::Settings::Schedule::QueryResult ScheduleQueryResult;
typedef Vigil::Statistics::AVProductInfo AVProductInfo;
typedef Vigil::Statistics::AVUpdateStatistics UpdateStat;
typedef Vigil::Statistics::AVODSTasksStatisticsByTaskId ScanStat;
typedef Vigil::Statistics::DateInterval DateInterval;

// The quarantine's fill: objects and their size (the quarantine's own
// statistics), and the limits of the quarantine task's settings.
struct QuarantineSize {
  std::uint32_t objectCount = 0;
  std::uint64_t usedSize = 0;
  std::uint64_t sizeLimit = 0;
  std::uint64_t softSizeLimit = 0;
};

// The short calls' bound: one second. Only the test build moves it
// (src/testing/short_bound.h).
std::chrono::milliseconds shortBound();

// False from a call that went past its bound until a service answers again
// (any thread).
bool servicesAnswering();
// One quick call (the product information) with the short bound, made also
// while the services do not answer: true when it was answered.
bool probeServices();
// Whether a long operation (scanFiles, exportEventsHistory) is under way on
// some thread.
bool longOperationRunning();
// A long operation for the life of the scope: the two calls open one of
// their own; a window that hands one to another thread opens one first, so
// that its short calls spare the services from the start.
class LongOperation {
 public:
  LongOperation();
  ~LongOperation();
  LongOperation(const LongOperation&) = delete;
  LongOperation& operator=(const LongOperation&) = delete;
};

// Every service call the calling thread makes while the object lives is a
// long call (see above), `cancel` (may be null; any thread may raise it, and
// it must outlive the object) giving up its wait; it is made even while the
// services do not answer, as the long operations are. Not for the GUI
// thread, whose waits must stay short: for the thread a window hands a long
// operation to (runCancellable opens one for its work). Scopes nest.
class PatientCalls {
 public:
  explicit PatientCalls(const std::atomic<bool>* cancel = nullptr);
  ~PatientCalls();
  PatientCalls(const PatientCalls&) = delete;
  PatientCalls& operator=(const PatientCalls&) = delete;

 private:
  friend class CallWait;
  const std::atomic<bool>* cancel_;
  const PatientCalls* previous_;
};

// How the calling thread's service requests wait while the object lives:
// as a long call inside PatientCalls or when `patient` is set (the request
// deadline and the product's liveness, `cancel` (may be null) giving up;
// PatientCalls' own flag when it is null), else with the short bound. For
// the back end's own calls outside the service API's pattern (the task
// wrapper's reads, the event subscription).
class CallWait {
 public:
  explicit CallWait(bool patient = false, const std::atomic<bool>* cancel = nullptr);
  ~CallWait();
  CallWait(const CallWait&) = delete;
  CallWait& operator=(const CallWait&) = delete;

  // Whether this is a long call's wait.
  bool patient() const { return patient_; }
  // Whether a call that waits so may be made now: a long one always; a
  // short one while the services answer.
  bool mayCall() const;

 private:
  struct Scopes;
  bool patient_;
  std::unique_ptr<Scopes> scopes_;
};

// Every configured task, in the service's order; the vector is emptied first
// (before the privileged section), so a failure leaves it empty.
bool getTaskList(std::vector<TaskPWrapper>& tasks);
// The task with the persistent identifier `id`.
bool getTask(TaskId id, TaskPWrapper& task);
bool startTask(TaskPWrapper& task);
bool stopTask(TaskPWrapper& task);
bool suspendTask(TaskPWrapper& task);
bool resumeTask(TaskPWrapper& task);
// An on-demand scan task's settings; false for a task of another class.
bool getOdsTaskSettings(TaskPWrapper& task, ODSSettings& settings);
bool setOdsTaskSettings(TaskPWrapper& task, ODSSettings settings);
bool getTaskSchedule(TaskPWrapper& task, ScheduleSettings& schedule);
// The predicted start times of the task, as the service reckons them.
bool scheduleQuery(ScheduleQueryResult& result, std::uint64_t task_id);

// The statistics reads below also answer false when the statistics task
// says its statistics are incomplete (it could not store some counts, so the
// sums it could give would be short, and it gives none;
// Vigil::Statistics::IsIncomplete): `incomplete` (may be null) is then set,
// and cleared after any other outcome. That is an answer, not a failure: no
// line, the clients kept, servicesAnswering() unchanged, the out-parameter
// untouched.
bool getTopViruses(std::vector<std::shared_ptr<Vigil::Statistics::AVVirusesStatistics>>& list,
                   unsigned int count, DateInterval interval, bool* incomplete = nullptr);
bool getProductInfo(AVProductInfo& info);
// Updates from the start of time until now.
bool getUpdateStat(UpdateStat& stats, bool* incomplete = nullptr);
// The counters of the run with the runtime identifier `id`; 0 names no run:
// false at once, without a call or a line.
bool getOdsTaskStat(TaskId id, ScanStat& stats, bool* incomplete = nullptr);
// The product's scan counters from the start of time until now.
bool getProductStat(ScanStat& stats, bool* incomplete = nullptr);
bool getQuarantineSize(QuarantineSize& size);
// The number of stored events the filter selects; 0 after a failure.
std::uint64_t getEventsHistorySize(QString filter);
// One page of the stored events that `filter` selects (the event store's
// filter language; newestFirst() orders it): the matches from `offset` on, at
// most `limit` of them and never more than 10000, as history rows in the order
// the store delivers them. `entries` is emptied first; after a failure it
// keeps the rows made before it.
bool getEventsHistory(std::uint32_t offset, std::uint32_t limit,
                      std::vector<EventHistoryEntry>& entries, const QString& filter);
// Writes every event `filter` selects, up to the 10000 of one page, to
// `fileName` in the history's export format (event_history.h), by the
// output-file rule (CommonFiles::OutputTarget: a regular file replaced, a
// device or FIFO written in place, a link, folder or socket refused). The
// events are read first; a failed read leaves the file untouched.
// The file is opened and written with the user's own ids (under the
// privileges' Locker), so it belongs to the user. False, with a debug line,
// when the file cannot be opened or written. `cancel` (may be null; any
// thread may raise it) gives up the read: false, the file untouched. After
// any other failure `why` (may be null) says why in one line for the user:
// the file rule's refusal or error ("<name> is a symbolic link: name the
// file itself"), the file's error, or the client's own text (translated) for
// events that could not be read.
bool exportEventsHistory(const QString& fileName, const QString& filter,
                         const std::atomic<bool>* cancel = nullptr, QString* why = nullptr);
// Whether the product may scan `name` for the user who runs the program:
// a name that exists (a file, a folder, any other node) and that the real
// user may read, a folder also enter, as access(2) answers for the real ids
// even in a set-id run: the product scans with its own rights and acts on
// what it finds, and its verdict on what the user may not read is not the
// user's to have. The canonical path (links and "." and ".." resolved), or
// nothing with the refusal's errno in `error` (may be null).
std::optional<std::string> scannablePath(const std::string& name, int* error = nullptr);
// Scans the files and folders with the action Recommended and fills the
// counters. Only names scannablePath takes are sent, as their canonical
// paths; each other name gets the debug line "Invalid file path '<name>' -
// exluded from scan list". False with `error` set to the scan reply's
// description (the clients then kept), to the failure's message, to
// "Unknown error", or to
// "No files found to scan" when no name is left.
// `cancel` (may be null; any thread may raise it) gives up the wait for the
// answer: false with the cancellation's message.
bool scanFiles(const std::vector<std::string>& files, ScanStat& stats, QString& error,
               const std::atomic<bool>* cancel = nullptr);

// A scan area of the factory on-demand settings with `path` as its path.
// Reaches no service; its failures propagate.
std::shared_ptr<ODSSettings::ScanArea> defaultScanArea(QString path);

}  // namespace VigilManager
