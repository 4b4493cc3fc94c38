#include "standins/statistics_service.h"

#include <stdexcept>

#include "Loom/protocol/payload.h"
#include "standins/quarantine_service.h"
#include "standins/payload_io.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace Standins {

namespace {

namespace St = Vigil::Statistics;
using fabric::Serialization::ContainerPtr;

}  // namespace

std::shared_ptr<StatisticsService> StartStatistics(ProductModel& model) {
  const unsigned long long id = FirstTaskOfClass(model, BLIface::Task::TaskClass::Statistics);
  unsigned long long runtime_id = 0;
  model.Start(id, runtime_id);
  return std::make_shared<StatisticsService>(id);
}

std::shared_ptr<StatisticsService> StartStatistics(const std::shared_ptr<ProductModel>& model) {
  auto service = StartStatistics(*model);
  service->SetRunSource([weak = std::weak_ptr<ProductModel>(model)](unsigned long long runtime_id) {
    const auto alive = weak.lock();
    return alive ? alive->Report(runtime_id) : std::nullopt;
  });
  return service;
}

StatisticsService::StatisticsService(unsigned long long task_id) : task_id_(task_id) {
  replies_.info.AVProductName = L"Halvgard";
  replies_.info.AVProductVersion = L"8.0";
}

void StatisticsService::Set(const Replies& replies) {
  CommonFiles::MutexLock guard(mutex_);
  run_scripted_ = run_scripted_ || !(replies.run == replies_.run);
  ods_task_scripted_ = ods_task_scripted_ || !(replies.ods_task == replies_.ods_task);
  replies_ = replies;
}

void StatisticsService::SetRunSource(RunSource source) {
  CommonFiles::MutexLock guard(mutex_);
  run_source_ = std::move(source);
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
  if (refusal) throw std::runtime_error("refused");  // answered with status 5
  Received received;
  received.command = command.id;
  // The report of the run a request names, asked before the lock is taken.
  std::optional<RunReport> run;
  if (command.id == St::StatisticsCommand::GetTasksStatisticsByRuntimeTaskId ||
      command.id == St::StatisticsCommand::GetODSTasksStatisticsByRuntimeTaskId) {
    received.task = Read<St::RuntimeTaskId>(command).Id;
    RunSource source;
    {
      CommonFiles::MutexLock guard(mutex_);
      source = run_source_;
    }
    if (source) run = source(received.task);
  }
  CommonFiles::MutexLock guard(mutex_);
  auto interval = [&](const St::DateInterval& request) {
    received.begin = request.BeginDate;
    received.end = request.EndDate;
  };
  ContainerPtr body;
  switch (command.id) {
    case St::StatisticsCommand::GetProductInfo:
      body = Write(replies_.info);
      break;
#define STANDINS_INTERVAL_REPLY_(Name, member)          \
  case St::StatisticsCommand::Name:                     \
    interval(Read<St::DateInterval>(command));          \
    body = Write(replies_.member);                      \
    break;
    STANDINS_INTERVAL_REPLY_(GetProductStatistics, product)
    STANDINS_INTERVAL_REPLY_(GetQuarantineStatistics, quarantine)
    STANDINS_INTERVAL_REPLY_(GetOASTasksStatistics, oas)
    STANDINS_INTERVAL_REPLY_(GetODSTasksStatistics, ods)
    STANDINS_INTERVAL_REPLY_(GetBackupStatistics, backup)
    STANDINS_INTERVAL_REPLY_(GetUpdateStatistics, update)
#undef STANDINS_INTERVAL_REPLY_
    case St::StatisticsCommand::GetTopViruses: {
      const auto request = Read<St::DateIntervalSegments>(command);
      interval(request.DateInterval);
      received.segments = request.SegmentsNumber;
      body = Write(replies_.top);
      break;
    }
    case St::StatisticsCommand::GetODSTasksStatisticsByTaskId:
      received.task = Read<St::TaskId>(command).Id;
      body = Write(replies_.ods_task);
      break;
    case St::StatisticsCommand::GetUpdateTasksStatisticsByTaskId: {
      const auto request = Read<St::DateIntervalTaskId>(command);
      interval(request.DateInterval);
      received.task = request.TaskId.Id;
      body = Write(replies_.update);
      break;
    }
    case St::StatisticsCommand::GetODSTasksStatisticsByRuntimeTaskId: {
      St::AVODSTasksStatisticsByTaskId reply = replies_.ods_task;
      if (run && !ods_task_scripted_) {
        reply = St::AVODSTasksStatisticsByTaskId();
        reply.ScannedObjects = run->counters.scanned;
        reply.ThreatsFound = run->counters.threats;
        reply.InfectedObjects = run->counters.threats;
        reply.ScanErrors = run->counters.errors;
      }
      body = Write(reply);
      break;
    }
    case St::StatisticsCommand::GetTasksStatisticsByRuntimeTaskId: {
      St::AVTasksStatisticsByTaskId reply = replies_.run;
      if (run && !run_scripted_) {
        reply.TaskState = run->state;
        reply.TaskStateReason = run->reason;
        reply.Date = run->date;
      }
      body = Write(reply);
      break;
    }
    case St::StatisticsCommand::DropStatistics: {
      Replies dropped;
      dropped.info = replies_.info;
      replies_ = dropped;
      body = Loom::protocol::create_container();
      break;
    }
    default:
      return std::nullopt;
  }
  requests_.push_back(received);
  return body;
}

}  // namespace Standins
