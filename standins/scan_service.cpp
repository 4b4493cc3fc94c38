/*
 * Answers two commands, a bases rollback and a file scan, and does the scan itself when neither a
 * refusal nor a scripted answer stands in for it. A scan copies its outlets, walks the requested
 * paths through one callback that counts, acts on threats and raises events, then records the
 * totals in the ledger and builds its answer from the same counters. Serving threads and the
 * owner's setters share state under one mutex, which the scan holds only for short copies and for
 * the pacing wait. Failures to log or count are gathered along the way and turn up in the answer
 * without stopping the scan.
 */
#include "standins/scan_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <exception>

#include "bl_iface/bl_commands.h"
#include "standins/payload_io.h"
#include "common_files/conv.h"
#include "event_storage/src/settings/event_storage_types.h"
#include "event_storage/src/stored_events.h"
#include "standins/scanner.h"
#include "standins/store_failure.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace Standins {

namespace {

namespace C = BLIface::Commands;
namespace VS = Vigil::Settings;
namespace ES = Vigil::EventStorage;

// The type's number is carried over unchanged between the two enums; code and message are copied
// as they are.
VS::CommandError FromRefusal(const BLIface::Settings::CommandError& refusal) {
  return VS::CommandError(static_cast<VS::Protocol::ErrorType::Type>(refusal.Type), refusal.Code,
                          refusal.Message);
}

}  // namespace

// A scan already under way keeps the copy it took at its start, so new outlets apply from the next
// scan on.
void ScanService::SetOutlets(Outlets outlets) {
  CommonFiles::MutexLock lock(mutex_);
  outlets_ = std::move(outlets);
}

EventOrigin ScanOnRequestOrigin() {
  return EventOrigin{0, 0, BLIface::Task::TaskClass::ODS, kScanOnRequestTaskName};
}

VS::ScanResult ScanService::Scan(const VS::ScanRequest& request) {
  using A = VS::ODS::Action;
  namespace QE = Vigil::Quarantine::Server::Events;
  // The copied shared pointers keep the store, ledger and event outlet alive until the scan ends,
  // even if they are replaced meanwhile. The lock must be let go before the walk, because Pace
  // takes the same mutex.
  Outlets outlets;
  {
    CommonFiles::MutexLock lock(mutex_);
    outlets = outlets_;
  }
  const EventOrigin origin = ScanOnRequestOrigin();
  // What the log did not store: how many, and the last reason.
  std::size_t not_stored = 0;
  std::string reason;
  // An empty optional means the event was stored. After three failures the answer gives the count
  // 3 but only the third reason.
  const auto told = [&](const std::optional<std::string>& failure) {
    if (!failure) return;
    ++not_stored;
    reason = *failure;
  };
  // Why the statistics did not count the scan, when they did not.
  std::optional<std::string> not_counted;
  // Begun in the statistics before any event is raised: a product that ends
  // before the scan is counted finds it at its next start, and says that the
  // events in the log are not counted (product.h).
  const long long begun_at = std::time(nullptr);
  // Stays empty without a ledger or when Begin throws, and is handed to RecordScan in that state.
  std::optional<long long> begun;
  if (outlets.ledger) {
    try {
      begun = outlets.ledger->Begin(begun_at);
    } catch (const std::exception&) {
      // Traced by the ledger; the scan itself is counted or not at its end.
    }
  }
  // A number that matches no case of the switch ends in its default: the threat is counted and
  // reported but left in place.
  const auto action = static_cast<A::Type>(request.Action);
  const std::string marker(kTestThreatMarker);
  VS::AVODSTasksStatisticsByTaskId counters;
  std::vector<std::wstring> threats;
  unsigned long long quarantined = 0;
  // The callback returns true on all its paths, so neither an error nor a threat ends the walk
  // early.
  WalkPaths(request.Files, [&](const ScanObject& object) {
    Pace();
    if (object.error) {
      ++counters.ScanErrors;
      return true;
    }
    // A folder that could be listed does not arrive here, only its entries do. With three files of
    // which one cannot be read, ScanErrors is 1 and ScannedObjects 2.
    ++counters.ScannedObjects;
    if (!object.threat) return true;
    ++counters.ThreatsFound;
    ++counters.InfectedObjects;
    threats.push_back(TestThreatName());
    if (outlets.events)
      told(outlets.events->Raise<ES::ThreatDetectedEvent>(origin, TestThreatDetection(object.path)));
    // Each action handled by name raises exactly one of RemovedObjects, MovedToQuarantine and
    // NotCuredObjects per threat; the default raises none.
    switch (action) {
      case A::Remove:
        // The node the walker read, by its name in the folder held since:
        // nothing put in its place is removed.
        if (object.entry.folder && object.entry.folder->UnlinkIf(object.entry.name, object.node))
          ++counters.RemovedObjects;
        else ++counters.NotCuredObjects;
        break;
      case A::Quarantine:
      case A::Recommended: {
        if (!outlets.quarantine) {
          ++counters.NotCuredObjects;
          break;
        }
        const std::wstring file = CommonFiles::conv::ConvertStringW()(object.path);
        // Taken from the walker's look at the file, since the path no longer leads to it once Add
        // has moved it.
        const unsigned long long size = static_cast<unsigned long long>(object.node.st_size);
        long long id = 0;
        const Vigil::Quarantine::Object detected(
            object.path, Vigil::Events::Quarantine::ObjectType::Infected,
            Loom::Settings::DangerLevel::High, Loom::Settings::VerdictType::Virware,
            Vigil::Events::DetectCertainty::Sure, marker, false);
        const Vigil::Quarantine::CommandError added =
            outlets.quarantine->Add(object.entry, object.node, object.path, detected, id);
        // A default-constructed error stands for success; id is used only on this branch.
        if (added == Vigil::Quarantine::CommandError()) {
          ++counters.MovedToQuarantine;
          ++quarantined;
          if (outlets.events)
            told(outlets.events->Raise<ES::ObjectAddedToQuarantine>(
                outlets.quarantine_task,
                QE::AddObject(static_cast<unsigned long long>(id), origin.persistent_id,
                              origin.runtime_id, file,
                              Vigil::Events::Quarantine::ObjectType::Infected,
                              Loom::Settings::DangerLevel::High, Loom::Settings::VerdictType::Virware,
                              Vigil::Events::DetectCertainty::Sure, size),
                origin));
        } else {
          ++counters.NotCuredObjects;
          if (outlets.events)
            told(outlets.events->Raise<ES::ObjectAddToQuarantineFailed>(
                outlets.quarantine_task,
                QE::AddFailedInfo(origin.persistent_id, file, added.Description), origin));
        }
        break;
      }
      case A::Cure: ++counters.NotCuredObjects; break;
      default: break;  // Skip
    }
    return true;
  });
  if (outlets.ledger) {
    try {
      outlets.ledger->RecordScan(std::time(nullptr), 0, 0, counters, threats, quarantined, begun);
    } catch (const std::exception& e) {
      // The scan is done; only the statistics task's count is lost, which
      // the ledger has traced and marked. The log says it too.
      not_counted = FailureText(outlets.ledger->Path(), e);
      // This event goes through told as well: if it is lost too, the answer reports both the
      // incomplete log and the missing count. It therefore has to precede the building of the
      // text.
      if (outlets.events)
        told(outlets.events->Raise<ES::ODSTaskErrorEvent>(
            origin, Vigil::Events::ODSTaskErrorEventData(
                        Vigil::Events::ODSTaskErrorReason::Unknown,
                        CommonFiles::conv::ConvertStringW()(NotCountedText(*not_counted)))));
    }
  }
  VS::ScanResult result;
  result.Statistics = counters;
  if (not_stored > 0 || not_counted) {
    std::string text =
        "The scan is done (objects scanned: " + std::to_string(counters.ScannedObjects) +
        ", threats found: " + std::to_string(counters.ThreatsFound) +
        ", moved to quarantine: " + std::to_string(counters.MovedToQuarantine) +
        ", removed: " + std::to_string(counters.RemovedObjects) + "), but ";
    if (not_stored > 0)
      text += "the event log is incomplete: " + std::to_string(not_stored) +
              (not_stored == 1 ? " of its events was" : " of its events were") +
              " not stored in it: " + reason + (not_counted ? "; and " : "");
    if (not_counted) text += "it was not counted in the statistics: " + *not_counted;
    // Both failures share one type, and the code tells them apart; when both happened, the log's
    // code wins and only the text mentions the statistics.
    result.Error = VS::CommandError(
        static_cast<VS::Protocol::ErrorType::Type>(kEventsNotStored),
        not_stored > 0 ? ES::ErrorType::LogIncomplete
                       : static_cast<int>(Vigil::Statistics::kStatisticsIncomplete),
        CommonFiles::conv::ConvertStringW()(text));
  }
  return result;
}

// An empty return means the command is not one of the two handled here.
std::optional<fabric::Serialization::ContainerPtr> ScanService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (command.protocol_id != C::kInterface) return std::nullopt;
  if (command.id == C::BasesRollback) {
    VS::CommandError answer;
    if (refusal) answer = FromRefusal(*refusal);
    CommonFiles::MutexLock lock(mutex_);
    // Refused rollbacks count too.
    ++rollbacks_;
    return Write(answer);
  }
  if (command.id != C::ScanFile) return std::nullopt;

  const auto request = Read<VS::ScanRequest>(command);
  std::optional<VS::ScanResult> scripted;
  {
    // The request is recorded before the refusal is looked at, and the script is copied in the
    // same locked step, so a later ScriptResult or ClearScript does not change this answer.
    CommonFiles::MutexLock lock(mutex_);
    requests_.push_back(request);
    scripted = scripted_;
  }
  VS::ScanResult answer;
  // A refusal goes before a script, and a script before a real scan; a refused answer keeps its
  // default statistics.
  if (refusal) answer.Error = FromRefusal(*refusal);
  else if (scripted) answer = *scripted;
  else answer = Scan(request);  // outside the lock: a scan may take long
  return Write(answer);
}

bool ScanService::Long(const Command& command) const {
  return command.protocol_id == C::kInterface && command.id == C::ScanFile;
}

// Pace reads the value afresh for each object, so a running scan follows the change from its next
// object; a wait already begun keeps its old deadline.
void ScanService::SetPace(std::chrono::microseconds per_object) {
  CommonFiles::MutexLock lock(mutex_);
  per_object_ = per_object;
}

void ScanService::Close() {
  {
    CommonFiles::MutexLock lock(mutex_);
    // Set under the lock before the signal, so a scan about to wait either sees the flag or is
    // woken. Nothing here resets it, so later scans are not paced either.
    closed_ = true;
  }
  closing_.SignalAll();
}

void ScanService::Pace() {
  CommonFiles::MutexLock lock(mutex_);
  if (per_object_.count() <= 0) return;
  // One fixed deadline keeps an early wake-up from lengthening the wait: with a pace of 500
  // microseconds, a wake after 200 leaves 300.
  const auto until = std::chrono::steady_clock::now() + per_object_;
  while (!closed_ && closing_.WaitUntil(mutex_, until)) {
  }
}

void ScanService::ScriptResult(const VS::ScanResult& result) {
  CommonFiles::MutexLock lock(mutex_);
  scripted_ = result;
}

void ScanService::ClearScript() {
  CommonFiles::MutexLock lock(mutex_);
  scripted_.reset();
}

// Returns a copy, which the caller can read while other threads add requests.
std::vector<VS::ScanRequest> ScanService::ScanRequests() const {
  CommonFiles::MutexLock lock(mutex_);
  return requests_;
}

int ScanService::Rollbacks() const {
  CommonFiles::MutexLock lock(mutex_);
  return rollbacks_;
}

}  // namespace Standins
