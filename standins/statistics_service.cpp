/*
 * Answers the requests sent to the product's statistics task, counting each reply from the ledger,
 * the quarantine store or the report of a run, unless a caller has scripted that reply. The start
 * functions run the task in the model and build the service around its identifier, which Serve
 * matches against each command. Set replaces replies and flags the changed ones as scripted; Serve
 * copies both under the mutex, computes without holding it, then notes the request for Requests.
 * Dropping the statistics empties the ledger and also clears the scripting.
 */
#include "standins/statistics_service.h"

#include <limits>
#include <stdexcept>

#include "Loom/protocol/payload.h"
#include "standins/payload_io.h"
#include "standins/quarantine_service.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace Standins {

namespace {

namespace St = Vigil::Statistics;
using fabric::Serialization::ContainerPtr;
using Period = StatisticsLedger::Period;

// The period of a request; an end of 0 (a date not known) sets no end.
Period PeriodOf(const St::DateInterval& interval) {
  // Starts unbounded on both sides, so leaving the end alone means no upper limit. Dates 100 and
  // 200 give 100 to 200, both included; 100 and 0 give everything from 100 on.
  Period period;
  period.begin = interval.BeginDate;
  if (interval.EndDate != 0) period.end = interval.EndDate;
  return period;
}

// Reply has to derive from ScanCounters: only that base part is assigned, and whatever else the
// reply holds keeps its default.
template <class Reply>
Reply CountersOf(const St::ScanCounters& counters) {
  Reply reply;
  static_cast<St::ScanCounters&>(reply) = counters;
  return reply;
}

// A run's report has a single threat count, which fills both ThreatsFound and InfectedObjects: 10
// scanned, 2 threats and no errors give 10, 2, 2 and 0. The remaining counters keep their
// defaults.
St::ScanCounters RunCountersOf(const RunReport& run) {
  St::ScanCounters counters;
  counters.ScannedObjects = run.counters.scanned;
  counters.ThreatsFound = run.counters.threats;
  counters.InfectedObjects = run.counters.threats;
  counters.ScanErrors = run.counters.errors;
  return counters;
}

}  // namespace

// The task is started before the service exists; its runtime identifier is not kept, since Serve
// matches commands by task identifier.
std::shared_ptr<StatisticsService> StartStatistics(ProductModel& model) {
  const unsigned long long id = FirstTaskOfClass(model, BLIface::Task::TaskClass::Statistics);
  unsigned long long runtime_id = 0;
  model.Start(id, runtime_id);
  return std::make_shared<StatisticsService>(id);
}

std::shared_ptr<StatisticsService> StartStatistics(const std::shared_ptr<ProductModel>& model,
                                                   StatisticsService::Sources sources) {
  const unsigned long long id = FirstTaskOfClass(*model, BLIface::Task::TaskClass::Statistics);
  unsigned long long runtime_id = 0;
  model->Start(id, runtime_id);
  // Replaces any `runs` the caller passed. The weak pointer keeps the service from prolonging the
  // model's life; once the model is gone, a run is simply not found.
  sources.runs = [weak = std::weak_ptr<ProductModel>(model)](unsigned long long runtime) {
    const auto alive = weak.lock();
    return alive ? alive->Report(runtime) : std::nullopt;
  };
  return std::make_shared<StatisticsService>(id, std::move(sources));
}

// Members are initialised in the order of their declaration, so sources_ must stay declared ahead
// of ledger_, which is taken from it and not from the moved parameter. Without a ledger in the
// sources, the records live in memory only.
StatisticsService::StatisticsService(unsigned long long task_id, Sources sources)
    : task_id_(task_id),
      sources_(std::move(sources)),
      ledger_(sources_.ledger ? sources_.ledger : std::make_shared<StatisticsLedger>()) {
  replies_.info.AVProductName = L"Halvgard";
  replies_.info.AVProductVersion = L"8.0";
}

void StatisticsService::Set(const Replies& replies) {
  CommonFiles::MutexLock guard(mutex_);
// The flag is sticky: a reply that once differed stays scripted even if a later call sets it back,
// until the statistics are dropped.
#define STANDINS_MARK_SCRIPTED_(member, Type) \
  scripted_.member = scripted_.member || !(replies.member == replies_.member);
  // Has to run before the assignment below, because each member is compared with the reply held so
  // far.
  STANDINS_STATISTICS_REPLIES(STANDINS_MARK_SCRIPTED_)
#undef STANDINS_MARK_SCRIPTED_
  replies_ = replies;
}

StatisticsService::Replies StatisticsService::Get() const {
  CommonFiles::MutexLock guard(mutex_);
  return replies_;
}

std::vector<StatisticsService::Received> StatisticsService::Requests() const {
  CommonFiles::MutexLock guard(mutex_);
  return requests_;
}

std::optional<ContainerPtr> StatisticsService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (command.protocol_id != Loom::protocol::kProductProtocolId || command.task_id != task_id_)
    return std::nullopt;
  // Comes after the task check, so a refusal of another task's command is left to others; a
  // refused request is not noted in requests_.
  if (refusal) throw std::runtime_error("refused");  // answered with status 5
  Received received;
  received.command = command.id;
  Replies scripted_replies;
  Scripted scripted;
  {
    // The copies let the ledger, the quarantine and the model be asked without the mutex, which
    // `counted` and the end of this function take again.
    CommonFiles::MutexLock guard(mutex_);
    scripted_replies = replies_;
    scripted = scripted_;
  }
  const StatisticsLedger& ledger = *ledger_;
  // Notes the dates as they were sent, so an open end stays 0 in the request while the returned
  // period runs to the maximum.
  auto interval = [&](const St::DateInterval& request) {
    received.begin = request.BeginDate;
    received.end = request.EndDate;
    return PeriodOf(request);
  };
  // The reply of `member`: as scripted, or counted by `count`.
  auto answer = [&](bool is_scripted, const auto& as_scripted, auto count) {
    return is_scripted ? Write(as_scripted) : Write(count());
  };
  // The same for a reply counted from the ledger, which says instead that
  // its sums would be short when the ledger failed to store a record.
  auto counted = [&](bool is_scripted, const auto& as_scripted, auto count) {
    // The throw skips the end of the function, so the request is noted here first. A scripted
    // reply is still given when the ledger is incomplete.
    if (!is_scripted && ledger.Incomplete()) {
      CommonFiles::MutexLock guard(mutex_);
      requests_.push_back(received);
      throw StatusAnswer{static_cast<Loom::protocol::Error::type_t>(St::kStatisticsIncomplete)};
    }
    return answer(is_scripted, as_scripted, count);
  };

  ContainerPtr body;
  switch (command.id) {
    case St::StatisticsCommand::GetProductInfo:
      body = Write(scripted_replies.info);
      break;
    case St::StatisticsCommand::GetProductStatistics: {
      const Period period = interval(Read<St::DateInterval>(command));
      body = counted(scripted.product, scripted_replies.product, [&] {
        return CountersOf<St::AVProductStatistics>(ledger.Scans(period));
      });
      break;
    }
    case St::StatisticsCommand::GetODSTasksStatistics: {
      const Period period = interval(Read<St::DateInterval>(command));
      body = counted(scripted.ods, scripted_replies.ods, [&] {
        return CountersOf<St::AVODSTasksStatistics>(ledger.Scans(period));
      });
      break;
    }
    case St::StatisticsCommand::GetOASTasksStatistics:
      // Called for the dates it notes; the period itself is not needed, as the unscripted reply is
      // a default one.
      interval(Read<St::DateInterval>(command));
      body = answer(scripted.oas, scripted_replies.oas, [] { return St::AVOASTasksStatistics(); });
      break;
    case St::StatisticsCommand::GetQuarantineStatistics: {
      const Period period = interval(Read<St::DateInterval>(command));
      body = counted(scripted.quarantine, scripted_replies.quarantine, [&] {
        St::AVQuarantineStatistics reply;
        const StatisticsLedger::QuarantineTally tally = ledger.Quarantine(period);
        reply.AutoSavedObjects = tally.auto_saved;
        reply.ManualySavedObjects = tally.manually_saved;
        reply.RestoredObjects = tally.restored;
        reply.RemovedObjects = tally.removed;
        // The tally above covers the period, but these are the store's contents at the moment of
        // the request, whatever its dates.
        if (sources_.quarantine) {
          const QuarantineStore::Counts now = sources_.quarantine->Count();
          reply.ObjectsInQuarantine = now.objects;
          reply.InfectedObjects = now.infected;
          reply.RiskwareObjects = now.riskware;
          reply.SuspiciousObjects = now.suspicious;
          reply.CurableObjects = now.curable;
          reply.PasswordProtectedObjects = now.password_protected;
          reply.CorruptedObjects = now.corrupted;
        }
        return reply;
      });
      break;
    }
    case St::StatisticsCommand::GetBackupStatistics:
      interval(Read<St::DateInterval>(command));
      body = answer(scripted.backup, scripted_replies.backup, [&] {
        St::AVBackupStatistics reply;
        if (sources_.quarantine) reply.ObjectsInBackup = sources_.quarantine->Count().backups;
        return reply;
      });
      break;
    case St::StatisticsCommand::GetUpdateStatistics:
    case St::StatisticsCommand::GetUpdateTasksStatisticsByTaskId: {
      // Without a task the tally covers the update runs of every task.
      std::optional<unsigned long long> task;
      Period period;
      if (command.id == St::StatisticsCommand::GetUpdateStatistics) {
        period = interval(Read<St::DateInterval>(command));
      } else {
        const auto request = Read<St::DateIntervalTaskId>(command);
        period = interval(request.DateInterval);
        task = received.task = request.TaskId.Id;
      }
      body = counted(scripted.update, scripted_replies.update, [&] {
        St::AVUpdateStatistics reply;
        const StatisticsLedger::UpdateTally tally = ledger.Updates(period, task);
        reply.UpdateAttempts = tally.attempts;
        reply.SuccessfulUpdates = tally.successes;
        reply.UpdateManualStops = tally.manual_stops;
        reply.FailedUpdates = tally.failures;
        // The bases are those of the last update that succeeded, whenever.
        const long long last = ledger.Updates(Period()).last_success;
        // With successes at 3601 and 10800, a request ending at 10799 tallies only the first, yet
        // both dates say 10800. That lookup ignores the requested task too; 0 means no update has
        // succeeded.
        reply.LastUpdateAVBasesDate = reply.CurrentAVBasesDate = last;
        reply.CurrentBasesState =
            last != 0 ? Loom::Update::AVBasesState::UpToDate : Loom::Update::AVBasesState::Unknown;
        return reply;
      });
      break;
    }
    case St::StatisticsCommand::GetTopViruses: {
      const auto request = Read<St::DateIntervalSegments>(command);
      const Period period = interval(request.DateInterval);
      received.segments = request.SegmentsNumber;
      body = counted(scripted.top, scripted_replies.top, [&] {
        St::AVVirusesStatisticsArray reply;
        // The ledger's order, most found first, is kept in the reply; a segment number of 0 gives
        // an empty list.
        for (const auto& [name, count] : ledger.TopThreats(period, request.SegmentsNumber)) {
          auto entry = std::make_shared<St::AVVirusesStatistics>();
          entry->VirusName = name;
          entry->InfectedObjects = count;
          reply.StatisticsArray.push_back(entry);
        }
        return reply;
      });
      break;
    }
    case St::StatisticsCommand::GetODSTasksStatisticsByTaskId: {
      const unsigned long long task = received.task = Read<St::TaskId>(command).Id;
      body = counted(scripted.ods_task, scripted_replies.ods_task, [&] {
        // The request carries no dates, so the task's whole recorded history is summed.
        return CountersOf<St::AVODSTasksStatisticsByTaskId>(ledger.Scans(Period(), task));
      });
      break;
    }
    case St::StatisticsCommand::GetODSTasksStatisticsByRuntimeTaskId:
    case St::StatisticsCommand::GetTasksStatisticsByRuntimeTaskId: {
      // The `task` noted here is a runtime identifier, unlike in the requests by task.
      const unsigned long long runtime = received.task = Read<St::RuntimeTaskId>(command).Id;
      const std::optional<RunReport> run = sources_.runs ? sources_.runs(runtime) : std::nullopt;
      if (command.id == St::StatisticsCommand::GetTasksStatisticsByRuntimeTaskId) {
        // Uses nothing from the ledger, so an incomplete one does not matter; an unknown run gets
        // the default reply.
        body = answer(scripted.run, scripted_replies.run, [&] {
          St::AVTasksStatisticsByTaskId reply;
          if (run) {
            reply.TaskState = run->state;
            reply.TaskStateReason = run->reason;
            reply.Date = run->date;
          }
          return reply;
        });
      } else {
        // Shares its scripted reply with the request by task identifier, so scripting one scripts
        // both.
        body = answer(scripted.ods_task, scripted_replies.ods_task, [&] {
          // A running scan counts as far as it got; an ended one as
          // recorded, or, when its record could not be stored, as it ended
          // (one run's counters are whole either way).
          if (run && run->state != Loom::Settings::TaskState::Stopped)
            return CountersOf<St::AVODSTasksStatisticsByTaskId>(RunCountersOf(*run));
          if (const auto recorded = ledger.ScanOfRun(runtime))
            return CountersOf<St::AVODSTasksStatisticsByTaskId>(*recorded);
          // A run neither recorded nor reported gets default counters, not an error.
          return CountersOf<St::AVODSTasksStatisticsByTaskId>(run ? RunCountersOf(*run)
                                                                  : St::ScanCounters());
        });
      }
      break;
    }
    case St::StatisticsCommand::DropStatistics: {
      ledger_->Drop();
      CommonFiles::MutexLock guard(mutex_);
      // The product info outlives the drop; the other replies return to their defaults and, with
      // the flags cleared, are counted again.
      const St::AVProductInfo info = replies_.info;
      replies_ = Replies();
      replies_.info = info;
      scripted_ = Scripted();
      body = Loom::protocol::create_container();
      break;
    }
    default:
      // An unknown command is left unanswered and is not noted.
      return std::nullopt;
  }
  // Reached only once a body has been made, so a request that failed to parse is not noted. The
  // guard of the drop case has ended with its block by now.
  CommonFiles::MutexLock guard(mutex_);
  requests_.push_back(received);
  return body;
}

}  // namespace Standins
