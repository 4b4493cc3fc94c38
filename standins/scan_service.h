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
// what went into the quarantine.
//
// With an event outlet (event_outlet.h), the scan raises what a task's run
// raises for what it finds, under the scans on request's own task
// (ScanOnRequestOrigin: task 0, run 0, of the on-demand class): one
// ThreatDetected per infected object (scanner.h's TestThreatDetection). The
// quarantine's events are raised under the quarantine task: an object moved
// there is ObjectSavedToQuarantine (5121, the scan's task and run in it),
// one that could not be is ObjectAddToQuarantineFailed (5129, with the
// store's reason). When the log did not store one of them (it is then
// incomplete), the scan is still done and counted, but its answer is a
// failure (type kEventsNotStored, code LogIncomplete) whose description
// says so beside the counters, so that no client reports a scan with lost
// events as a plain success.
//
// A scan is served off the serving loop (Long): the product answers its
// other requests meanwhile. SetPace makes each object take a while, as a
// big file does on a real product.
//
// A test may script the whole answer instead (ScriptResult), and a scripted
// refusal of the server's FailureScript answers with that outcome and scans
// nothing.
//
// BasesRollback answers success, or the scripted refusal with its message.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "bl_iface/control_types.h"
#include "common_files/mutex.h"
#include "standins/event_outlet.h"
#include "standins/quarantine_store.h"
#include "standins/standin_server.h"
#include "standins/statistics_ledger.h"

namespace Standins {

// The scans on request's task in their events: the one the statistics count
// them under (task 0, run 0), of the on-demand scan class, named
// kScanOnRequestTaskName.
inline constexpr const wchar_t* kScanOnRequestTaskName = L"Scan on request";
EventOrigin ScanOnRequestOrigin();

// The error type of a ScanFile answer whose scan is done but whose events the
// log did not all store (1 is success).
inline constexpr int kEventsNotStored = 2;

class ScanService : public IService {
 public:
  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  // ScanFile, which may take long.
  bool Long(const Command& command) const override;

  // The time each object of a scan takes from now on (0, the default: flat
  // out).
  void SetPace(std::chrono::microseconds per_object);
  // Scans under way and to come go flat out: for the owner's close, so that
  // a server's worker ends soon.
  void Close();

  // Every ScanFile answers `result` instead of scanning, until Clear.
  void ScriptResult(const Vigil::Settings::ScanResult& result);
  void ClearScript();

  // The ScanFile requests received, in order (refused ones included).
  std::vector<Vigil::Settings::ScanRequest> ScanRequests() const;
  int Rollbacks() const;

  // Where threats go, scans are counted and events are raised; any may be
  // empty.
  struct Outlets {
    std::shared_ptr<QuarantineStore> quarantine;
    std::shared_ptr<StatisticsLedger> ledger;
    std::shared_ptr<const EventOutlet> events;
    EventOrigin quarantine_task;  // the quarantine's events are raised under it
  };
  void SetOutlets(Outlets outlets);

  // The answer of a real scan of `request`, acting on threats, counted and
  // told: its counters, and its error (Ok, or kEventsNotStored).
  Vigil::Settings::ScanResult Scan(const Vigil::Settings::ScanRequest& request);

 private:
  mutable CommonFiles::Mutex mutex_;
  Outlets outlets_ GUARDED_BY(mutex_);
  // Waits out one object's pace, or less once closed.
  void Pace();

  std::optional<Vigil::Settings::ScanResult> scripted_ GUARDED_BY(mutex_);
  std::chrono::microseconds per_object_ GUARDED_BY(mutex_){0};
  bool closed_ GUARDED_BY(mutex_) = false;
  CommonFiles::CondVar closing_;
  std::vector<Vigil::Settings::ScanRequest> requests_ GUARDED_BY(mutex_);
  int rollbacks_ GUARDED_BY(mutex_) = 0;
};

}  // namespace Standins
