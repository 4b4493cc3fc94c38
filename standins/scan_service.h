// The stand-in's one-shot product operations of the business-logic
// interface: ScanFile and BasesRollback.
//
// ScanFile scans the requested paths for real with the stand-in scanner
// (standins/scanner.h): every object met is scanned, one that cannot be
// reached is a scan error, a regular file holding the test marker is a threat
// (counted as infected, named kTestThreatMarker). What happens to a threat
// follows the request's action: Skip leaves it; Remove deletes the file;
// Quarantine and Recommended move it into the quarantine's store with its
// detection (not cured when there is no store or the move fails); Cure
// counts it as not cured (the stand-in cures nothing). With a ledger, the
// scan is counted there as a scan on request (task 0), with its threats and
// what went into the quarantine. A test may script the whole answer instead
// (ScriptResult), and a scripted refusal of the server's FailureScript
// answers with that outcome and scans nothing.
//
// BasesRollback answers success, or the scripted refusal with its message.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "bl_iface/control_types.h"
#include "standins/quarantine_store.h"
#include "standins/standin_server.h"
#include "standins/statistics_ledger.h"

namespace Standins {

class ScanService : public IService {
 public:
  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  // Every ScanFile answers `result` instead of scanning, until Clear.
  void ScriptResult(const Vigil::Settings::ScanResult& result);
  void ClearScript();

  // The ScanFile requests received, in order (refused ones included).
  std::vector<Vigil::Settings::ScanRequest> ScanRequests() const;
  int Rollbacks() const;

  // Where threats go and scans are counted; either may be empty.
  struct Outlets {
    std::shared_ptr<QuarantineStore> quarantine;
    std::shared_ptr<StatisticsLedger> ledger;
  };
  void SetOutlets(Outlets outlets);

  // The counters of a real scan of `request`, acting on threats and counted.
  Vigil::Settings::AVODSTasksStatisticsByTaskId Scan(const Vigil::Settings::ScanRequest& request);

 private:
  Outlets outlets_;  // guarded by mutex_
  mutable std::mutex mutex_;
  std::optional<Vigil::Settings::ScanResult> scripted_;
  std::vector<Vigil::Settings::ScanRequest> requests_;
  int rollbacks_ = 0;
};

}  // namespace Standins
