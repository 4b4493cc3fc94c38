// The stand-in statistics task (task class 262): the statistics commands
// (protocol 1415) addressed to one persistent task identifier. Every reply is
// a value the test sets (defaults: product information "Halvgard" "8.0" and
// zero counters); DropStatistics puts every counter back to zero and empties
// the top list, and the product information stays. The requests received are
// kept for tests to read. A scripted refusal of a command answers it with
// protocol status 5 (the statistics replies carry no outcome of their own).
// With a run source, the replies by runtime identifier (the run's state, an
// on-demand run's counters) come from the runs the product made, unless the
// test has set that reply.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common_files/mutex.h"
#include "statistics_iface/src/settings/statistics_types.h"
#include "standins/product_model.h"
#include "standins/standin_server.h"

namespace Standins {

class StatisticsService : public IService {
 public:
  // What one request carried (fields the command does not carry stay 0).
  struct Received {
    id_t command = 0;
    long long begin = 0, end = 0;       // its interval
    long long segments = 0;             // GetTopViruses
    unsigned long long task = 0;        // a task or runtime identifier
  };

  explicit StatisticsService(unsigned long long task_id);

  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  // The replies, settable from any thread.
  struct Replies {
    Vigil::Statistics::AVProductInfo info;
    Vigil::Statistics::AVProductStatistics product;
    Vigil::Statistics::AVQuarantineStatistics quarantine;
    Vigil::Statistics::AVOASTasksStatistics oas;
    Vigil::Statistics::AVODSTasksStatistics ods;
    Vigil::Statistics::AVBackupStatistics backup;
    Vigil::Statistics::AVUpdateStatistics update;
    Vigil::Statistics::AVVirusesStatisticsArray top;
    Vigil::Statistics::AVODSTasksStatisticsByTaskId ods_task;
    Vigil::Statistics::AVTasksStatisticsByTaskId run;
  };
  // A reply set to a value other than its current one counts as scripted
  // from then on.
  void Set(const Replies& replies);
  // Where the reports of the product's runs come from; called without the
  // service's lock.
  using RunSource = std::function<std::optional<RunReport>(unsigned long long runtime_id)>;
  void SetRunSource(RunSource source);
  Replies Get() const;
  std::vector<Received> Requests() const;

 private:
  const unsigned long long task_id_;
  mutable CommonFiles::Mutex mutex_;
  Replies replies_ GUARDED_BY(mutex_);
  bool run_scripted_ GUARDED_BY(mutex_) = false;       // replies_.run
  bool ods_task_scripted_ GUARDED_BY(mutex_) = false;  // replies_.ods_task
  RunSource run_source_ GUARDED_BY(mutex_);
  std::vector<Received> requests_ GUARDED_BY(mutex_);
};

// Starts the model's statistics task (class 262) and makes the service
// behind it.
std::shared_ptr<StatisticsService> StartStatistics(ProductModel& model);
// The same, with the model's runs as the run source.
std::shared_ptr<StatisticsService> StartStatistics(const std::shared_ptr<ProductModel>& model);

}  // namespace Standins
