/*
 * Carries requests to the product's services through a shared facade and turns exceptions into
 * false and a debug line. A typical request hands a lambda to Call, which sets the wait bounds,
 * asks MayCall, opens the privileged section, runs the lambda and drops the facade's clients if it
 * throws. Statistics reads add StatisticsCall on top, while the file scan and the event export
 * carry out more steps of their own. The short bound, the count of long operations and a
 * per-thread pointer to the innermost PatientCalls decide how long a call waits and whether it is
 * made.
 */
#include "admin_tools/qtgui/src/vigil_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QTextStream>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <limits>
#include <optional>

#include <QThread>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/transp_utils.h"
#include "admin_tools/service_road/service_road.h"
#include "admin_tools/qtgui/src/detail/short_bound_state.h"
#include "admin_tools/qtgui/src/privileges_guard.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/output_target.h"
#include "libnet/request_deadline.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace VigilManager {

namespace {

void Log(const char* signature, const QString& message) {
  qDebug().noquote() << QString::fromLatin1(signature) + QStringLiteral(": ") + message;
}

// Opens the privileged section, or logs why it could not be opened (and
// gives that text in `why`).
bool Enter(std::optional<GetPrivilegesGuard>& guard, const char* signature,
           QString* why = nullptr) {
  try {
    // Built in the caller's optional, so the privileged section stays open until that optional is
    // destroyed, not just until this function returns.
    guard.emplace();
    return true;
  } catch (const std::exception& error) {
    const QString text = QString::fromLocal8Bit(error.what());
    Log(signature, text);
    if (why != nullptr) *why = text;
    return false;
  }
}

// How many LongOperation objects are alive in the process. Atomic, because the GUI thread reads it
// in MayCall while another thread may be changing it.
std::atomic<int> g_long_operations{0};

// The innermost PatientCalls of this thread, or null. Being thread-local, it leaves the waits of
// other threads as they are.
thread_local const PatientCalls* t_patient = nullptr;

// Without an application object no thread counts as the GUI thread, so MayCall then refuses
// nothing on that ground.
bool OnGuiThread() {
  const QCoreApplication* application = QCoreApplication::instance();
  return application != nullptr && QThread::currentThread() == application->thread();
}

// Whether the product still answers, for a long call's patience: a short
// request on a connection of its own to the business-logic service, found
// anew (the product may have been restarted meanwhile). Its waits have the
// long call's bound, the request deadline, not the short one: the machine's
// load must not make a product at work look hung.
bool ProductAnswers() {
  return Vigil::Road::BusinessLogicAnswers(Vigil::TranspUtils::discover_bl_address());
}

// Short calls get the short bound and may be refused by MayCall. A probe has the same bound but
// skips the refusal, so it can reach services that are marked as not answering. Long calls skip it
// too and wait up to the request deadline, and beyond it while the product answers.
enum class Kind { Short, Probe, Long };

// Whether a call of `kind` goes to the services now (see the header).
bool MayCall(Kind kind) {
  if (kind != Kind::Short) return true;
  if (!Vigil::TranspUtils::ServicesAnswering()) return false;
  // While a long operation runs, a short call from the GUI thread gets false at once instead of
  // making the window wait.
  return !(g_long_operations.load() > 0 && OnGuiThread());
}

// The pattern of every service call: `body` runs on the facade inside the
// privileged section, each answer bounded as `kind` (or the thread's
// PatientCalls) says; what it throws becomes false, a line and dropped
// clients.
template <class Body>
bool Call(const char* signature, Body&& body, Kind kind = Kind::Short,
          const std::atomic<bool>* cancel = nullptr) {
  // Declared ahead of the guard, so it is destroyed after it: the bounds hold for everything done
  // inside the privileged section, resetClients included.
  const CallWait wait(kind == Kind::Long, cancel);
  // A PatientCalls on this thread makes even a short call long, which also lifts the refusals of
  // MayCall.
  if (wait.patient()) kind = Kind::Long;
  if (!MayCall(kind)) return false;
  std::optional<GetPrivilegesGuard> guard;
  if (!Enter(guard, signature)) return false;
  const std::shared_ptr<Vigil::AdminFacade> facade = Vigil::AdminFacade::get();
  try {
    body(*facade);
    return true;
  } catch (const std::exception& error) {
    Log(signature, QString::fromLocal8Bit(error.what()));
  } catch (...) {
    Log(signature, QStringLiteral("unknown exception"));
  }
  // Reached only after an exception. It may have cut an exchange short, so the clients are not
  // kept for the next call.
  facade->resetClients();
  return false;
}

// A statistics read: Call, except that the task's word that its statistics
// are incomplete ends the call as an answer (no line, the clients kept) and
// gives false with `incomplete` set.
template <class Body>
bool StatisticsCall(const char* signature, bool* incomplete, Body&& body) {
  // The lambda swallows the "incomplete" error, so Call sees a success and keeps the clients; this
  // flag carries the fact out. Incomplete statistics give answered = true, said = true and a
  // result of false with *incomplete true. A lost connection gives answered = false, said = false
  // and a result of false with *incomplete false.
  bool said = false;
  const bool answered = Call(signature, [&](Vigil::AdminFacade& facade) {
    try {
      body(facade);
    } catch (const Loom::protocol::Error& error) {
      if (!Vigil::Statistics::IsIncomplete(error)) throw;
      said = true;
    }
  });
  if (incomplete != nullptr) *incomplete = said;
  return answered && !said;
}

// From time zero to the current second, so the statistics asked for cover the whole past.
DateInterval UntilNow() { return DateInterval(0, static_cast<long long>(std::time(nullptr))); }

// Serves both the page read (Short) and the export (Long). The entries are cleared before the
// call, so a refused call leaves an empty vector and not the previous page.
bool ReadEventsHistory(std::uint32_t offset, std::uint32_t limit,
                       std::vector<EventHistoryEntry>& entries, const QString& filter, Kind kind,
                       const std::atomic<bool>* cancel) {
  entries.clear();
  EventHistoryNotifier notifier(&entries);
  return Call(
      "bool VigilManager::getEventsHistory(uint32_t, uint32_t, "
      "std::vector<VigilManager::EventHistoryEntry, "
      "std::allocator<VigilManager::EventHistoryEntry> >&, const QString&)",
      [&](Vigil::AdminFacade& facade) {
        // The limit goes ahead of the offset here, the reverse of this function's own parameters.
        // Both have the same type, so a swap would compile unnoticed.
        facade.eventStorageSearch(filter.toStdWString(), limit, offset, notifier);
      },
      kind, cancel);
}

}  // namespace

bool servicesAnswering() { return Vigil::TranspUtils::ServicesAnswering(); }

namespace detail {
// In milliseconds: one second unless it is set otherwise. It sits outside the unnamed namespace so
// that the test code can write it from another source file.
std::atomic<long long> g_short_bound_ms{1000};
}  // namespace detail

std::chrono::milliseconds shortBound() {
  return std::chrono::milliseconds(detail::g_short_bound_ms.load());
}

// Remembers the enclosing object and takes its place; the destructor puts that one back. Such
// objects must therefore end on the thread that made them and in reverse order, as locals do.
PatientCalls::PatientCalls(const std::atomic<bool>* cancel) : cancel_(cancel), previous_(t_patient) {
  t_patient = this;
}

PatientCalls::~PatientCalls() { t_patient = previous_; }

struct CallWait::Scopes {
  std::optional<Vigil::TranspUtils::CallBound> bound;
  std::optional<Net::ScopedPatience> patience;
};

// Patient when the caller asks for it or when a PatientCalls covers this thread. An impatient wait
// gets only the short bound, and a cancel flag passed with it has no effect. A patient one gets
// the request deadline for each wait, plus ProductAnswers to decide whether waiting on is
// worthwhile.
CallWait::CallWait(bool patient, const std::atomic<bool>* cancel)
    : patient_(patient || t_patient != nullptr), scopes_(std::make_unique<Scopes>()) {
  if (!patient_) {
    scopes_->bound.emplace(shortBound());
    return;
  }
  // The caller's own flag wins. Otherwise the flag of the innermost PatientCalls is used, which
  // may be null too; then nothing can cancel the wait.
  if (cancel == nullptr && t_patient != nullptr) cancel = t_patient->cancel_;
  scopes_->bound.emplace(Net::RequestDeadline(), cancel);
  scopes_->patience.emplace(&ProductAnswers, cancel);
}

// Defaulted here and not in the class, because deleting the Scopes object needs its full
// definition.
CallWait::~CallWait() = default;

// Unlike MayCall, this does not look at the GUI thread or at running long operations.
bool CallWait::mayCall() const { return patient_ || Vigil::TranspUtils::ServicesAnswering(); }

// Gives the absolute path with links resolved, if the real user may read it; a folder needs search
// permission as well. A refusal returns nullopt and puts an errno value in `error` when that is
// not null, for example ENOENT for an empty name. On success `error` is left as it was.
std::optional<std::string> scannablePath(const std::string& name, int* error) {
  const auto refused = [error](int number) -> std::optional<std::string> {
    if (error != nullptr) *error = number;
    return std::nullopt;
  };
  char resolved[PATH_MAX];
  if (name.empty()) return refused(ENOENT);
  if (::realpath(name.c_str(), resolved) == nullptr) return refused(errno);
  struct stat info;
  // The resolved path is the one checked and the one returned, so callers should pass on the
  // result and not the name they started with.
  if (::stat(resolved, &info) != 0) return refused(errno);
  // access(2) answers for the real ids, whatever the effective ones are.
  if (::access(resolved, S_ISDIR(info.st_mode) ? R_OK | X_OK : R_OK) != 0) return refused(errno);
  return std::string(resolved);
}

bool longOperationRunning() { return g_long_operations.load() > 0; }

// A count and not a flag, so overlapping operations work: with two of them it goes 0, 1, 2, 1, 0,
// and longOperationRunning() stays true until the second one ends.
LongOperation::LongOperation() { g_long_operations.fetch_add(1); }

LongOperation::~LongOperation() { g_long_operations.fetch_sub(1); }

// The product info is thrown away; only whether an answer came matters. As a short call it would
// be refused while the services are marked as not answering, just when a probe is needed.
bool probeServices() {
  AVProductInfo info;
  return Call("bool VigilManager::probeServices()",
              [&](Vigil::AdminFacade& facade) { facade.getProductInfo(info); }, Kind::Probe);
}

bool getTaskList(std::vector<TaskPWrapper>& tasks) {
  tasks.clear();
  return Call("bool VigilManager::getTaskList(std::vector<VigilManager::TaskPWrapper>&)",
              [&](Vigil::AdminFacade& facade) {
                // Filled completely before the first wrapper is made, so an exception from the
                // facade leaves `tasks` empty and not half filled.
                std::vector<Vigil::AdminFacade::TaskP> found;
                facade.getTaskList(found);
                for (const auto& task : found) tasks.emplace_back(task);
              });
}

bool getTask(TaskId id, TaskPWrapper& task) {
  // The fetch comes before the assignment, so `task` keeps its old value when the facade throws.
  return Call("bool VigilManager::getTask(VigilManager::TaskId, VigilManager::TaskPWrapper&)",
              [&](Vigil::AdminFacade& facade) { task = TaskPWrapper(facade.getTask(id)); });
}

// True means that the facade accepted the request without an exception; it does not tell what
// state the task is in afterwards. The same holds for stopping, suspending and resuming below.
bool startTask(TaskPWrapper& task) {
  const auto held = task.get();
  return Call("bool VigilManager::startTask(VigilManager::TaskPWrapper&)",
              [&](Vigil::AdminFacade& facade) { facade.startTask(held); });
}

bool stopTask(TaskPWrapper& task) {
  const auto held = task.get();
  return Call("bool VigilManager::stopTask(VigilManager::TaskPWrapper&)",
              [&](Vigil::AdminFacade& facade) { facade.stopTask(held); });
}

bool suspendTask(TaskPWrapper& task) {
  const auto held = task.get();
  return Call("bool VigilManager::suspendTask(VigilManager::TaskPWrapper&)",
              [&](Vigil::AdminFacade& facade) { facade.suspendTask(held); });
}

bool resumeTask(TaskPWrapper& task) {
  const auto held = task.get();
  return Call("bool VigilManager::resumeTask(VigilManager::TaskPWrapper&)",
              [&](Vigil::AdminFacade& facade) { facade.resumeTask(held); });
}

bool getOdsTaskSettings(TaskPWrapper& task, ODSSettings& settings) {
  const auto held = task.get();
  return Call(
      "bool VigilManager::getOdsTaskSettings(VigilManager::TaskPWrapper&, "
      "VigilManager::ODSSettings&)",
      [&](Vigil::AdminFacade& facade) {
        // For a task of another type std::get throws, and Call reports that as false like a failed
        // request.
        settings = std::get<ODSSettings>(facade.getTaskSettings(held));
      });
}

bool setOdsTaskSettings(TaskPWrapper& task, ODSSettings settings) {
  const auto held = task.get();
  return Call(
      "bool VigilManager::setOdsTaskSettings(VigilManager::TaskPWrapper&, "
      "VigilManager::ODSSettings)",
      [&](Vigil::AdminFacade& facade) {
        facade.setTaskSettings(held, Vigil::TaskSettings(std::move(settings)));
      });
}

bool getTaskSchedule(TaskPWrapper& task, ScheduleSettings& schedule) {
  const auto held = task.get();
  bool result = false;
  const bool called = Call(
      "bool VigilManager::getTaskSchedule(VigilManager::TaskPWrapper&, "
      "VigilManager::ScheduleSettings&)",
      [&](Vigil::AdminFacade& facade) { result = facade.getTaskSchedule(held, schedule); });
  // False covers both a call that did not go through and a facade that answered false itself; only
  // an exception leaves a debug line.
  return called && result;
}

bool scheduleQuery(ScheduleQueryResult& result, std::uint64_t task_id) {
  return Call("bool VigilManager::scheduleQuery(VigilManager::ScheduleQueryResult&, uint64_t)",
              [&](Vigil::AdminFacade& facade) {
                result = facade.scheduleQuery(task_id, Vigil::Settings::Schedule::QueryType::Time,
                                              DateInterval(-1, -1));
              });
}

bool getTopViruses(std::vector<std::shared_ptr<Vigil::Statistics::AVVirusesStatistics>>& list,
                   unsigned int count, DateInterval interval, bool* incomplete) {
  return StatisticsCall(
      "bool VigilManager::getTopViruses(std::vector<std::shared_ptr<Vigil::Statistics::"
      "AVVirusesStatistics> >&, unsigned int, VigilManager::DateInterval)",
      incomplete,
      [&](Vigil::AdminFacade& facade) { facade.getTopViruses(count, interval, list); });
}

bool getProductInfo(AVProductInfo& info) {
  return Call("bool VigilManager::getProductInfo(VigilManager::AVProductInfo&)",
              [&](Vigil::AdminFacade& facade) { facade.getProductInfo(info); });
}

bool getUpdateStat(UpdateStat& stats, bool* incomplete) {
  return StatisticsCall("bool VigilManager::getUpdateStat(VigilManager::UpdateStat&)", incomplete,
                        [&](Vigil::AdminFacade& facade) { facade.getUpdateStat(stats, UntilNow()); });
}

bool getOdsTaskStat(TaskId id, ScanStat& stats, bool* incomplete) {
  // Cleared here because id 0 returns before StatisticsCall, which would otherwise set it.
  if (incomplete != nullptr) *incomplete = false;
  if (id == 0) return false;
  return StatisticsCall(
      "bool VigilManager::getOdsTaskStat(VigilManager::TaskId, VigilManager::ScanStat&)",
      incomplete, [&](Vigil::AdminFacade& facade) {
        // Read into a local object first, so a failure leaves `stats` unchanged. Only the
        // ScanCounters part is then copied; other fields of `stats` keep the caller's values.
        ScanStat found;
        facade.getODSTaskStat(found, id);
        static_cast<Vigil::Statistics::ScanCounters&>(stats) = found;
      });
}

bool getProductStat(ScanStat& stats, bool* incomplete) {
  return StatisticsCall("bool VigilManager::getProductStat(VigilManager::ScanStat&)", incomplete,
              [&](Vigil::AdminFacade& facade) {
                // A different type from ScanStat, so only the ScanCounters part common to both is
                // carried over.
                Vigil::Statistics::AVProductStatistics found;
                facade.getProductStat(found, UntilNow());
                static_cast<Vigil::Statistics::ScanCounters&>(stats) = found;
              });
}

bool getQuarantineSize(QuarantineSize& size) {
  return Call("bool VigilManager::getQuarantineSize(VigilManager::QuarantineSize&)",
              [&](Vigil::AdminFacade& facade) {
                // The limits come from the quarantine task's settings, the counts from a separate
                // request. If the second one throws, `size` already holds new limits beside old
                // counts, so use it only when the result is true.
                const auto settings = std::get<Vigil::Settings::QuarantineSettings>(
                    facade.getTaskSettings(facade.quaTask()));
                size.sizeLimit = settings.QuarantineSizeLimit;
                size.softSizeLimit = settings.QuarantineSoftSizeLimit;
                const auto stat = facade.quaInfo(std::wstring());
                size.objectCount = stat.ObjectCount;
                size.usedSize = stat.TotalSize;
              });
}

// Returns 0 both when no event matches and when the call fails or is refused.
std::uint64_t getEventsHistorySize(QString filter) {
  std::uint64_t count = 0;
  Call("uint64_t VigilManager::getEventsHistorySize(QString)",
       [&](Vigil::AdminFacade& facade) {
         count = facade.eventStorageCount(filter.toStdWString());
       });
  return count;
}

bool getEventsHistory(std::uint32_t offset, std::uint32_t limit,
                      std::vector<EventHistoryEntry>& entries, const QString& filter) {
  return ReadEventsHistory(offset, limit, entries, filter, Kind::Short, nullptr);
}

// Reads all matching events into memory before touching the file, so a failed or cancelled read
// leaves the target alone. On failure `why`, if given, gets a text for the user; after a failed
// read with the cancel flag set that text is empty, which tells a cancellation from an error.
bool exportEventsHistory(const QString& fileName, const QString& filter,
                         const std::atomic<bool>* cancel, QString* why) {
  static const char kSignature[] =
      "bool VigilManager::exportEventsHistory(const QString&, const QString&)";
  const auto failed = [why](const QString& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  // Lives until the function returns, so short calls from the GUI thread are refused during the
  // writing as well as the reading.
  const LongOperation running;
  std::vector<EventHistoryEntry> entries;
  if (!ReadEventsHistory(0, std::numeric_limits<std::int32_t>::max(), entries, filter, Kind::Long,
                         cancel))
    return failed(cancel != nullptr && cancel->load()
                      ? QString()
                      : QCoreApplication::translate("VigilManagerMessage",
                                                    "The events could not be read from the event log."));

  // The file is the user's: no privileged section may be open while it is
  // made, whatever thread would open one.
  std::optional<GetPrivilegesGuard::Locker> locker;
  // Has to come after the read, because Call must open a privileged section for it and the lock
  // rules such sections out.
  try {
    locker.emplace();
  } catch (const CommonFiles::Ipc::Exception& error) {
    Log(kSignature, QString::fromLocal8Bit(error.what()));
    return failed(QString::fromLocal8Bit(error.Description()));
  }
  // The output-file rule of every program here: a regular file (or a new
  // name) is written beside the target and renamed over it once complete, so
  // a failed write leaves the earlier file as it was; a device or a FIFO is
  // written in place; a link, a folder or a socket is refused. Its errors
  // are one line for the user each.
  std::optional<CommonFiles::OutputTarget> target;
  try {
    target.emplace(QFile::encodeName(fileName).toStdString(), 0666);
  } catch (const CommonFiles::FolderError& refusal) {
    if (refusal.Refused())
      qDebug() << kSignature << ": "
               << "Failed to open file " << fileName << " for writing:" << refusal.Description();
    else
      qDebug() << kSignature << ": "
               << "Failed to open file " << fileName << " for writing";
    return failed(QString::fromLocal8Bit(refusal.Description()));
  }
  QFile file;
  // The descriptor belongs to `target`, so closing the QFile must not close it too.
  if (!file.open(target->fd(), QIODevice::WriteOnly | QIODevice::Text,
                 QFileDevice::DontCloseHandle)) {
    qDebug() << kSignature << ": " << "Failed to open file " << fileName << " for writing";
    return failed(file.errorString());
  }
  QTextStream out(&file);
  bool written = writeEventsHistory(out, entries);
  // Text passes through two buffers, the stream's and the file's, and an error such as a full disk
  // may show only when they are emptied. So both are flushed and both states checked before the
  // result counts as written.
  out.flush();
  written = written && out.status() == QTextStream::Ok && file.flush() &&
            file.error() == QFileDevice::NoError;
  // Saved now because close() resets the error string.
  const QString error = file.errorString();
  file.close();
  try {
    // Skipped after a failed write: `target` then goes away uncommitted, and the failure is
    // reported below.
    if (written) target->Commit();
  } catch (const CommonFiles::FolderError& failure) {
    qDebug() << kSignature << ": "
             << "Failed to write file " << fileName << failure.Description();
    return failed(QString::fromLocal8Bit(failure.Description()));
  }
  if (!written) {
    qDebug() << kSignature << ": "
             << "Failed to write file " << fileName << error;
    return failed(error);
  }
  return true;
}

// Follows the steps of Call by hand, because it has to return an error text and must keep the
// clients when the product itself refuses the scan.
bool scanFiles(const std::vector<std::string>& files, ScanStat& stats, QString& error,
               const std::atomic<bool>* cancel) {
  static const char kSignature[] =
      "bool VigilManager::scanFiles(const std::vector<std::string>&, VigilManager::ScanStat&, "
      "QString&)";
  // The product scans as root and acts on what it finds: only what this user
  // may read is sent.
  std::vector<std::string> scannable;
  // Done before the privileged section opens: access goes by the real ids, but realpath and stat
  // go by the effective ones, which must still be the user's.
  for (const std::string& name : files) {
    if (auto path = scannablePath(name)) {
      scannable.push_back(*path);
    } else {
      qDebug().noquote() << QStringLiteral("Invalid file path '") + QString::fromLocal8Bit(name.c_str()) +
                                QStringLiteral("' - exluded from scan list");
    }
  }
  // Unusable names are dropped one by one: with three names of which one is missing, the other two
  // are scanned and the call can still succeed. Only an empty remainder is an error.
  if (scannable.empty()) {
    error = QCoreApplication::translate("VigilManagerMessage", "No files found to scan");
    return false;
  }

  const LongOperation running;
  std::optional<GetPrivilegesGuard> guard;
  // There is no MayCall here, in keeping with the rule that long calls go out even while the
  // services are marked as not answering.
  if (!Enter(guard, kSignature, &error)) return false;
  // A scan honestly takes as long as its files: its answer is waited for
  // while the product answers a short request on another connection.
  const CallWait wait(true, cancel);
  const std::shared_ptr<Vigil::AdminFacade> facade = Vigil::AdminFacade::get();
  try {
    facade->scanFile(Vigil::Settings::ScanRequest(scannable, Vigil::Settings::ODS::Action::Recommended),
                     stats);
    return true;
  } catch (const Vigil::Settings::CommandError& refusal) {
    // The product's own answer: the connection and the clients are sound.
    error = QString::fromStdWString(refusal.Description);
    Log(kSignature, error);
    return false;
  } catch (const std::exception& failure) {
    error = QString::fromLocal8Bit(failure.what());
    Log(kSignature, error);
  } catch (...) {
    Log(kSignature, QStringLiteral("unknown exception"));
    error = QCoreApplication::translate("VigilManagerMessage", "Unknown error");
  }
  // A refusal by the product has returned above, so this is reached only after other exceptions,
  // when the state of the connection is unknown.
  facade->resetClients();
  return false;
}

// Starts from the first default scan area and replaces only its path, so the other settings of the
// area stay at their defaults. The shared pointer keeps the area alive after `defaults` is gone.
// Default settings without an area would make at(0) throw, and that is not caught here.
std::shared_ptr<ODSSettings::ScanArea> defaultScanArea(QString path) {
  const ODSSettings defaults = Vigil::Defaulter<ODSSettings>::Create();
  std::shared_ptr<ODSSettings::ScanArea> area = defaults.ScanScope.at(0);
  area->AreaPath.Path = path.toStdWString();
  return area;
}

}  // namespace VigilManager
