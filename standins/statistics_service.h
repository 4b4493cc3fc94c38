// The stand-in statistics task (task class 262): the statistics commands
// (protocol 1415) addressed to one persistent task identifier.
//
// Its replies are counted: the scans, threats, update runs and quarantine
// changes of the ledger (statistics_ledger.h) within the requested period
// (by task: every run of the task), the quarantine's current contents, and
// the product's runs as the model reports them (a run's state, a running
// scan's counters). So the reports agree with each other and with the
// scans: the application's and the on-demand scans' counters are the sum of
// every scan (no on-access scanning is played), a task's the sum of its
// runs, the top list the threat names found. DropStatistics empties the
// ledger. The product information is "Halvgard" "8.0".
//
// Once the ledger failed to store a record (StatisticsLedger::Incomplete),
// every reply it would count is answered instead with the status
// kStatisticsIncomplete and no body (statistics_protocol.h): its sums would
// be short, and the replies have no field to say so. A run's counters are
// still answered (its own, whole either way), and so are the product
// information, the backup's and the on-access scans'. A drop makes the
// statistics complete again.
//
// A test may script any reply instead (Set): a reply set to a value other
// than its current one is answered as set from then on, until a drop. The
// requests received are kept for tests to read. A scripted refusal of a
// command answers it with protocol status 5 (the statistics replies carry no
// outcome of their own).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common_files/mutex.h"
#include "statistics_iface/src/settings/statistics_types.h"
#include "standins/product_model.h"
#include "standins/quarantine_store.h"
#include "standins/standin_server.h"
#include "standins/statistics_ledger.h"

namespace Standins {

// Every reply a test can script: X(member, type).
#define STANDINS_STATISTICS_REPLIES(X)                          \
  X(product, Vigil::Statistics::AVProductStatistics)            \
  X(quarantine, Vigil::Statistics::AVQuarantineStatistics)      \
  X(oas, Vigil::Statistics::AVOASTasksStatistics)               \
  X(ods, Vigil::Statistics::AVODSTasksStatistics)               \
  X(backup, Vigil::Statistics::AVBackupStatistics)              \
  X(update, Vigil::Statistics::AVUpdateStatistics)              \
  X(top, Vigil::Statistics::AVVirusesStatisticsArray)           \
  X(ods_task, Vigil::Statistics::AVODSTasksStatisticsByTaskId)  \
  X(run, Vigil::Statistics::AVTasksStatisticsByTaskId)

class StatisticsService : public IService {
 public:
  // What one request carried (fields the command does not carry stay 0).
  struct Received {
    id_t command = 0;
    long long begin = 0, end = 0;       // its interval
    long long segments = 0;             // GetTopViruses
    unsigned long long task = 0;        // a task or runtime identifier
  };

  // Where the counted replies come from; each may be left empty (then the
  // service counts nothing of it).
  struct Sources {
    // The report of a current or ended run; called without the lock.
    std::function<std::optional<RunReport>(unsigned long long runtime_id)> runs;
    std::shared_ptr<StatisticsLedger> ledger;
    std::shared_ptr<QuarantineStore> quarantine;
  };

  explicit StatisticsService(unsigned long long task_id, Sources sources = Sources());

  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  // The scriptable replies, settable from any thread.
  struct Replies {
    Vigil::Statistics::AVProductInfo info;
#define STANDINS_REPLY_MEMBER_(member, Type) Type member;
    STANDINS_STATISTICS_REPLIES(STANDINS_REPLY_MEMBER_)
#undef STANDINS_REPLY_MEMBER_
  };
  void Set(const Replies& replies);
  Replies Get() const;
  std::vector<Received> Requests() const;

 private:
  struct Scripted {
#define STANDINS_SCRIPTED_MEMBER_(member, Type) bool member = false;
    STANDINS_STATISTICS_REPLIES(STANDINS_SCRIPTED_MEMBER_)
#undef STANDINS_SCRIPTED_MEMBER_
  };

  const unsigned long long task_id_;
  const Sources sources_;
  const std::shared_ptr<StatisticsLedger> ledger_;  // the sources' ledger, or one of its own
  mutable CommonFiles::Mutex mutex_;
  Replies replies_ GUARDED_BY(mutex_);
  Scripted scripted_ GUARDED_BY(mutex_);
  std::vector<Received> requests_ GUARDED_BY(mutex_);
};

// Starts the model's statistics task (class 262) and makes the service
// behind it.
std::shared_ptr<StatisticsService> StartStatistics(ProductModel& model);
// The same, counting from the model's runs and `sources`' ledger and
// quarantine.
std::shared_ptr<StatisticsService> StartStatistics(const std::shared_ptr<ProductModel>& model,
                                                   StatisticsService::Sources sources = {});

}  // namespace Standins
