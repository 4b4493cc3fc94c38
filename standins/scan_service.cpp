#include "standins/scan_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exception>

#include "bl_iface/bl_commands.h"
#include "standins/payload_io.h"
#include "common_files/conv.h"
#include "event_storage/src/settings/event_storage_types.h"
#include "event_storage/src/stored_events.h"
#include "standins/scanner.h"

namespace Standins {

namespace {

namespace C = BLIface::Commands;
namespace VS = Vigil::Settings;
namespace ES = Vigil::EventStorage;

VS::CommandError FromRefusal(const BLIface::Settings::CommandError& refusal) {
  return VS::CommandError(static_cast<VS::Protocol::ErrorType::Type>(refusal.Type), refusal.Code,
                          refusal.Message);
}

}  // namespace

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
  Outlets outlets;
  {
    CommonFiles::MutexLock lock(mutex_);
    outlets = outlets_;
  }
  const EventOrigin origin = ScanOnRequestOrigin();
  // What the log did not store: how many, and the last reason.
  std::size_t not_stored = 0;
  std::string reason;
  const auto told = [&](const std::optional<std::string>& failure) {
    if (!failure) return;
    ++not_stored;
    reason = *failure;
  };
  const auto action = static_cast<A::Type>(request.Action);
  const std::string marker(kTestThreatMarker);
  VS::AVODSTasksStatisticsByTaskId counters;
  std::vector<std::wstring> threats;
  unsigned long long quarantined = 0;
  WalkPaths(request.Files, [&](const ScanObject& object) {
    Pace();
    if (object.error) {
      ++counters.ScanErrors;
      return true;
    }
    ++counters.ScannedObjects;
    if (!object.threat) return true;
    ++counters.ThreatsFound;
    ++counters.InfectedObjects;
    threats.push_back(TestThreatName());
    if (outlets.events)
      told(outlets.events->Raise<ES::ThreatDetectedEvent>(origin, TestThreatDetection(object.path)));
    switch (action) {
      case A::Remove:
        // The walker saw a regular file here; unlink never follows a link.
        if (::unlink(object.path.c_str()) == 0) ++counters.RemovedObjects;
        else ++counters.NotCuredObjects;
        break;
      case A::Quarantine:
      case A::Recommended: {
        if (!outlets.quarantine) {
          ++counters.NotCuredObjects;
          break;
        }
        const std::wstring file = CommonFiles::conv::ConvertStringW()(object.path);
        struct stat before {};
        const unsigned long long size =
            ::lstat(object.path.c_str(), &before) == 0 ? static_cast<unsigned long long>(before.st_size)
                                                       : 0;
        long long id = 0;
        const Vigil::Quarantine::Object detected(
            object.path, Vigil::Events::Quarantine::ObjectType::Infected,
            Loom::Settings::DangerLevel::High, Loom::Settings::VerdictType::Virware,
            Vigil::Events::DetectCertainty::Sure, marker, false);
        const Vigil::Quarantine::CommandError added =
            outlets.quarantine->Add(object.path, detected, id);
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
                              Vigil::Events::DetectCertainty::Sure, size)));
        } else {
          ++counters.NotCuredObjects;
          if (outlets.events)
            told(outlets.events->Raise<ES::ObjectAddToQuarantineFailed>(
                outlets.quarantine_task,
                QE::AddFailedInfo(origin.persistent_id, file, added.Description)));
        }
        break;
      }
      case A::Cure: ++counters.NotCuredObjects; break;
      default: break;  // Skip
    }
    return true;
  });
  if (outlets.ledger) {
    const long long now = std::time(nullptr);
    try {
      outlets.ledger->RecordScan(now, 0, 0, counters, threats);
      for (unsigned long long i = 0; i < quarantined; ++i)
        outlets.ledger->RecordQuarantine(now, StatisticsLedger::QuarantineChange::AutoSaved);
    } catch (const std::exception& e) {
      // The scan is done; only the statistics task's count is lost.
      std::fprintf(stderr, "stand-in scan: not counted: %s\n", e.what());
    }
  }
  VS::ScanResult result;
  result.Statistics = counters;
  if (not_stored > 0) {
    const std::string text =
        "The scan is done (objects scanned: " + std::to_string(counters.ScannedObjects) +
        ", threats found: " + std::to_string(counters.ThreatsFound) +
        ", moved to quarantine: " + std::to_string(counters.MovedToQuarantine) +
        ", removed: " + std::to_string(counters.RemovedObjects) +
        "), but the event log is incomplete: " + std::to_string(not_stored) +
        (not_stored == 1 ? " of its events was" : " of its events were") +
        " not stored in it: " + reason;
    result.Error = VS::CommandError(static_cast<VS::Protocol::ErrorType::Type>(kEventsNotStored),
                                    ES::ErrorType::LogIncomplete,
                                    CommonFiles::conv::ConvertStringW()(text));
  }
  return result;
}

std::optional<fabric::Serialization::ContainerPtr> ScanService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (command.protocol_id != C::kInterface) return std::nullopt;
  if (command.id == C::BasesRollback) {
    VS::CommandError answer;
    if (refusal) answer = FromRefusal(*refusal);
    CommonFiles::MutexLock lock(mutex_);
    ++rollbacks_;
    return Write(answer);
  }
  if (command.id != C::ScanFile) return std::nullopt;

  const auto request = Read<VS::ScanRequest>(command);
  std::optional<VS::ScanResult> scripted;
  {
    CommonFiles::MutexLock lock(mutex_);
    requests_.push_back(request);
    scripted = scripted_;
  }
  VS::ScanResult answer;
  if (refusal) answer.Error = FromRefusal(*refusal);
  else if (scripted) answer = *scripted;
  else answer = Scan(request);  // outside the lock: a scan may take long
  return Write(answer);
}

bool ScanService::Long(const Command& command) const {
  return command.protocol_id == C::kInterface && command.id == C::ScanFile;
}

void ScanService::SetPace(std::chrono::microseconds per_object) {
  CommonFiles::MutexLock lock(mutex_);
  per_object_ = per_object;
}

void ScanService::Close() {
  {
    CommonFiles::MutexLock lock(mutex_);
    closed_ = true;
  }
  closing_.SignalAll();
}

void ScanService::Pace() {
  CommonFiles::MutexLock lock(mutex_);
  if (per_object_.count() <= 0) return;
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

std::vector<VS::ScanRequest> ScanService::ScanRequests() const {
  CommonFiles::MutexLock lock(mutex_);
  return requests_;
}

int ScanService::Rollbacks() const {
  CommonFiles::MutexLock lock(mutex_);
  return rollbacks_;
}

}  // namespace Standins
