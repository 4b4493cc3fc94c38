// The stand-in's task schedules (interface 0, AddSchedule, GetSchedule and
// PredictSchedule): one start rule per task, kept by the ProductModel with
// the task, the default (Manual) one until a rule is stored. A task the
// model does not know is refused with InvalidTaskId ("no such task").
//
// Predictions come from the stored rules: a time query gives the starts of
// every rule with a time (Once to Daily) from its begin (now for -1) to its
// end, or the next start of each rule when the end is -1, at most
// kMaxStartsPerTask per task, in date order; a startup query gives one event
// of date 0 per task with the rule PS, a base-reload query one per task with
// the rule BR. The reply lists each task's rule once; its events point at it.
// A query for one task (TaskId not 0) covers that task alone. A test may
// script the reply of the following predictions instead.
#pragma once

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "bl_iface/control_types.h"
#include "standins/product_model.h"
#include "standins/standin_server.h"

namespace Standins {

namespace VSS = Vigil::Settings::Schedule;

class ScheduleService : public IService {
 public:
  static constexpr unsigned kMaxStartsPerTask = 100;

  explicit ScheduleService(std::shared_ptr<ProductModel> model);

  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  // The rule stored for task `id` (the default one until one is stored).
  VSS::ScheduleSettings Schedule(unsigned long long id) const;
  // The reply of every following PredictSchedule, in place of the
  // prediction; nothing returns to predicting.
  void ScriptPrediction(std::optional<VSS::QueryResult> result);
  // Every query received, in order.
  std::vector<VSS::ScheduleQuery> Queries() const;

 private:
  bool Known(unsigned long long id) const;
  Vigil::Settings::CommandError Predict(const VSS::ScheduleQuery& query,
                                        VSS::QueryResult& result) const;

  std::shared_ptr<ProductModel> model_;
  mutable std::mutex mutex_;
  std::optional<VSS::QueryResult> scripted_;
  std::vector<VSS::ScheduleQuery> queries_;
};

// The starts of `rule` at or after `begin` and, when `end` is given, at or
// before it, earliest first: at most `limit`, and only within about eleven
// years of `begin`. Dates and times of the rule are local time. Rules
// without a time (Manual, BR, PS) have none.
std::vector<time_t> PredictStarts(const VSS::ScheduleSettings& rule, time_t begin,
                                  std::optional<time_t> end, unsigned limit);

}  // namespace Standins
