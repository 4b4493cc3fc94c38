#include "standins/scan_service.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exception>

#include "bl_iface/bl_commands.h"
#include "standins/payload_io.h"
#include "common_files/conv.h"
#include "standins/scanner.h"

namespace Standins {

namespace {

namespace C = BLIface::Commands;
namespace VS = Vigil::Settings;

VS::CommandError FromRefusal(const BLIface::Settings::CommandError& refusal) {
  return VS::CommandError(static_cast<VS::Protocol::ErrorType::Type>(refusal.Type), refusal.Code,
                          refusal.Message);
}

}  // namespace

void ScanService::SetOutlets(Outlets outlets) {
  std::lock_guard<std::mutex> lock(mutex_);
  outlets_ = std::move(outlets);
}

VS::AVODSTasksStatisticsByTaskId ScanService::Scan(const VS::ScanRequest& request) {
  using A = VS::ODS::Action;
  Outlets outlets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outlets = outlets_;
  }
  const auto action = static_cast<A::Type>(request.Action);
  const std::string marker(kTestThreatMarker);
  const std::wstring threat_name(marker.begin(), marker.end());
  VS::AVODSTasksStatisticsByTaskId counters;
  std::vector<std::wstring> threats;
  unsigned long long quarantined = 0;
  WalkPaths(request.Files, [&](const ScanObject& object) {
    if (object.error) {
      ++counters.ScanErrors;
      return true;
    }
    ++counters.ScannedObjects;
    if (!object.threat) return true;
    ++counters.ThreatsFound;
    ++counters.InfectedObjects;
    threats.push_back(threat_name);
    switch (action) {
      case A::Remove:
        // The walker saw a regular file here; unlink never follows a link.
        if (::unlink(object.path.c_str()) == 0) ++counters.RemovedObjects;
        else ++counters.NotCuredObjects;
        break;
      case A::Quarantine:
      case A::Recommended: {
        long long id = 0;
        const Vigil::Quarantine::Object detected(
            object.path, Vigil::Events::Quarantine::ObjectType::Infected,
            Loom::Settings::DangerLevel::High, Loom::Settings::VerdictType::Virware,
            Vigil::Events::DetectCertainty::Sure, marker, false);
        if (outlets.quarantine &&
            outlets.quarantine->Add(object.path, detected, id) == Vigil::Quarantine::CommandError()) {
          ++counters.MovedToQuarantine;
          ++quarantined;
        } else {
          ++counters.NotCuredObjects;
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
  return counters;
}

std::optional<fabric::Serialization::ContainerPtr> ScanService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (command.protocol_id != C::kInterface) return std::nullopt;
  if (command.id == C::BasesRollback) {
    VS::CommandError answer;
    if (refusal) answer = FromRefusal(*refusal);
    std::lock_guard<std::mutex> lock(mutex_);
    ++rollbacks_;
    return Write(answer);
  }
  if (command.id != C::ScanFile) return std::nullopt;

  const auto request = Read<VS::ScanRequest>(command);
  std::optional<VS::ScanResult> scripted;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    scripted = scripted_;
  }
  VS::ScanResult answer;
  if (refusal) answer.Error = FromRefusal(*refusal);
  else if (scripted) answer = *scripted;
  else answer.Statistics = Scan(request);  // outside the lock: a scan may take long
  return Write(answer);
}

void ScanService::ScriptResult(const VS::ScanResult& result) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_ = result;
}

void ScanService::ClearScript() {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_.reset();
}

std::vector<VS::ScanRequest> ScanService::ScanRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

int ScanService::Rollbacks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rollbacks_;
}

}  // namespace Standins
