// The facade's operations on the quarantine, statistics and event-storage
// tasks, and the scan of single files.
#include <ctime>

#include <boost/format.hpp>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/admin_trace.h"
#include "admin_tools/admin_facade/debug_timing.h"

namespace Vigil {

namespace {

// The most events one search asks the event-storage task for.
constexpr std::uint32_t kMaxEventsPerSearch = 10000;

// Works on any reply type with an Error member and takes type 0 as success. The quarantine reads
// run it before they copy anything out of the reply, so a refusal leaves the caller's output
// arguments as they were.
template <class Reply>
void CheckQua(const Reply& reply) {
  if (static_cast<int>(reply.Error.Type) != 0) throw AdminFacade::QuaException(reply.Error);
}

// An interval whose end is 0 ends now.
Vigil::Statistics::DateInterval Normal(const Vigil::Statistics::DateInterval& interval) {
  // Only the end is looked at. {100, 200} and even {-1, -1} pass unchanged, while {100, 0} and {0,
  // 0} get a new end and keep their begin.
  if (interval.EndDate != 0) return interval;
  // The end comes from this process's clock in whole seconds, so the same open interval may be
  // sent with a different end on the next call.
  return Vigil::Statistics::DateInterval(interval.BeginDate,
                                         static_cast<long long>(std::time(nullptr)));
}

}  // namespace

// ---- Quarantine ----

AdminFacade::TaskP AdminFacade::quaTask() {
  return getSingleTask(BLIface::Task::TaskClass::Quarantine);
}

Vigil::Quarantine::StatResult AdminFacade::quaInfo(const std::wstring& filter) {
  Vigil::Quarantine::StatFilter request;
  // An empty filter leaves the condition as StatFilter constructs it.
  if (!filter.empty()) request.Condition = filter;
  Vigil::Quarantine::StatResult reply;
  (*getQuaClient())->GetStat(request, reply);
  CheckQua(reply);
  return reply;
}

void AdminFacade::quaGetOne(std::uint64_t id, Vigil::Quarantine::QuarantineObject& object) {
  Vigil::Quarantine::QuarantineObjectResult reply;
  (*getQuaClient())->GetOne(Vigil::Quarantine::QuarantineID(static_cast<long long>(id)), reply);
  // Must come before the copy below: after a refusal the caller's object still holds its earlier
  // contents.
  CheckQua(reply);
  object = reply.Record;
}

void AdminFacade::quaSearch(
    const Vigil::Quarantine::SQLFilter& filter,
    std::vector<std::shared_ptr<Vigil::Quarantine::QuarantineObject>>& objects) {
  Vigil::Quarantine::QuarantineObjectsArrayResult reply;
  (*getQuaClient())->Get(filter, reply);
  CheckQua(reply);
  // Replaces what the vector held, unlike getTaskList by class, which appends. A search that finds
  // nothing therefore leaves it empty.
  objects.assign(reply.Objects.begin(), reply.Objects.end());
}

// Only the condition is given to SQLFilter; limit and offset keep its defaults. Of the reply just
// the error is used, so the caller learns of a refusal but gets no other result.
void AdminFacade::quaMassRemove(const std::wstring& filter) {
  Vigil::Quarantine::MassRemoveResult reply;
  (*getQuaClient())->MassRemove(Vigil::Quarantine::SQLFilter(filter), reply);
  CheckQua(reply);
}

void AdminFacade::quaRemove(std::int64_t id) {
  // Written before the request, so a removal that is refused leaves its record as well.
  ADMIN_TRACE_DEBUG << "Remove qua object " << id;
  // This reply is the error itself and has no Error member, so CheckQua does not fit and the type
  // is tested directly. quaRestore does the same.
  Vigil::Quarantine::CommandError reply;
  (*getQuaClient())->Remove(Vigil::Quarantine::QuarantineID(id), reply);
  if (static_cast<int>(reply.Type) != 0) throw QuaException(reply);
}

void AdminFacade::quaRestore(std::int64_t id) {
  ADMIN_TRACE_DEBUG << "Restore qua object " << id;
  Vigil::Quarantine::RestoreInfo request;
  // Nothing but the identifier is filled in; the request names no destination.
  request.ID = id;
  Vigil::Quarantine::CommandError reply;
  (*getQuaClient())->Restore(request, reply);
  if (static_cast<int>(reply.Type) != 0) throw QuaException(reply);
}

// ---- Statistics ----

void AdminFacade::getProductInfo(Vigil::Statistics::AVProductInfo& info) {
  // The timer is a named local so that it lives until the method returns and spans the request.
  DebugTiming timing("ProductInfo");
  (*getStatClient())->GetProductInfo(info);
}

void AdminFacade::getProductStat(Vigil::Statistics::AVProductStatistics& stats,
                                 const Vigil::Statistics::DateInterval& interval) {
  DebugTiming timing("ProductStat");
  // Resolved once and kept, so that the trace record and the request carry the same end. Two calls
  // of Normal could fall into different seconds.
  const auto normal = Normal(interval);
  ADMIN_TRACE_DEBUG << "getProductStat({" << normal.BeginDate << "," << normal.EndDate << "})";
  (*getStatClient())->GetProductStatistics(normal, stats);
}

void AdminFacade::getODSStat(Vigil::Statistics::AVODSTasksStatistics& stats,
                             const Vigil::Statistics::DateInterval& interval) {
  DebugTiming timing("ODSStat");
  const auto normal = Normal(interval);
  ADMIN_TRACE_DEBUG << "getODSStat({" << normal.BeginDate << "," << normal.EndDate << "})";
  (*getStatClient())->GetODSTasksStatistics(normal, stats);
}

void AdminFacade::getODSTaskStat(Vigil::Statistics::AVODSTasksStatisticsByTaskId& stats,
                                 TaskP task) {
  DebugTiming timing("ODSTaskStat");
  // This overload goes by the task's persistent identifier; the one below takes the identifier of
  // a single run and sends a different command.
  const auto id = static_cast<unsigned long long>(task->GetPersistentTaskId().Id());
  ADMIN_TRACE_DEBUG << "getODSTaskStat(" << id << ")";
  (*getStatClient())->GetODSTasksStatisticsByTaskId(Vigil::Statistics::TaskId(id), stats);
}

void AdminFacade::getODSTaskStat(Vigil::Statistics::AVODSTasksStatisticsByTaskId& stats,
                                 std::int64_t runtime_id) {
  DebugTiming timing("ODSTaskStat");
  ADMIN_TRACE_DEBUG << "getODSTaskStat(" << runtime_id << ")";
  (*getStatClient())->GetODSTasksStatisticsByRuntimeTaskId(
      Vigil::Statistics::RuntimeTaskId(static_cast<unsigned long long>(runtime_id)), stats);
}

void AdminFacade::getOASStat(Vigil::Statistics::AVOASTasksStatistics& stats,
                             const Vigil::Statistics::DateInterval& interval) {
  DebugTiming timing("OASStat");
  const auto normal = Normal(interval);
  ADMIN_TRACE_DEBUG << "getOASStat({" << normal.BeginDate << "," << normal.EndDate << "})";
  (*getStatClient())->GetOASTasksStatistics(normal, stats);
}

void AdminFacade::getUpdateStat(Vigil::Statistics::AVUpdateStatistics& stats,
                                const Vigil::Statistics::DateInterval& interval) {
  DebugTiming timing("UpdateStat");
  const auto normal = Normal(interval);
  ADMIN_TRACE_DEBUG << "getUpdateStat({" << normal.BeginDate << "," << normal.EndDate << "})";
  (*getStatClient())->GetUpdateStatistics(normal, stats);
}

void AdminFacade::getQuaStat(Vigil::Statistics::AVQuarantineStatistics& stats,
                             const Vigil::Statistics::DateInterval& interval) {
  (*getStatClient())->GetQuarantineStatistics(Normal(interval), stats);
}

// Narrows the update statistics to one task: interval and identifier travel together in one
// argument. The identifier comes first here, which sets this overload apart from the one that
// starts with the statistics.
void AdminFacade::getUpdateStat(std::int64_t task_id, Vigil::Statistics::AVUpdateStatistics& stats,
                                const Vigil::Statistics::DateInterval& interval) {
  (*getStatClient())->GetUpdateTasksStatisticsByTaskId(
      Vigil::Statistics::DateIntervalTaskId(
          Normal(interval), Vigil::Statistics::TaskId(static_cast<unsigned long long>(task_id))),
      stats);
}

void AdminFacade::getTopViruses(
    std::uint32_t count, const Vigil::Statistics::DateInterval& interval,
    std::vector<std::shared_ptr<Vigil::Statistics::AVVirusesStatistics>>& list) {
  DebugTiming timing("TopViruses");
  // The interval is normalised inside the request, and the trace below reads it back from there,
  // so both show the same end.
  const Vigil::Statistics::DateIntervalSegments request(Normal(interval),
                                                        static_cast<long long>(count));
  ADMIN_TRACE_DEBUG << "getTopViruses(" << count << ",{" << request.DateInterval.BeginDate << ","
                    << request.DateInterval.EndDate << "})";
  Vigil::Statistics::AVVirusesStatisticsArray reply;
  (*getStatClient())->GetTopViruses(request, reply);
  ADMIN_TRACE_DEBUG << "Found: " << reply.StatisticsArray.size();
  // Earlier entries are dropped, so an empty reply gives an empty list.
  list.assign(reply.StatisticsArray.begin(), reply.StatisticsArray.end());
}

// ---- Scan ----

void AdminFacade::scanFile(const Vigil::Settings::ScanRequest& request,
                           Vigil::Statistics::AVODSTasksStatisticsByTaskId& stats) {
  DebugTiming timing("scanFile");
  Vigil::Settings::ScanResult result;
  getBLTaskCommands()->ScanFile(request, result);
  // Throws the settings error itself, not the CommandException that the task operations use, so
  // callers have to catch this type. It comes before the assignment below, and a refused scan
  // leaves the counters alone.
  if (!result.Error.IsOk()) throw Vigil::Settings::CommandError(result.Error);
  // Assigns through the base class: just the ScanCounters part of stats is overwritten, and
  // whatever the derived type adds keeps the caller's values.
  static_cast<Vigil::Statistics::ScanCounters&>(stats) = result.Statistics;
}

// ---- Event storage ----

std::uint64_t AdminFacade::eventStorageCount(const std::wstring& filter) {
  DebugTiming timing(L"eventStorageCount " + filter);
  return static_cast<std::uint64_t>(getEventStorageClient()->Count(filter));
}

void AdminFacade::eventStorageSearch(const std::wstring& filter, std::uint32_t limit,
                                     std::uint32_t offset,
                                     Vigil::EventStorage::IObjectDemuxNotifier& notifier) {
  // The label shows the limit as the caller gave it, before it is capped: a search for 25000 is
  // timed under 25000 though 10000 are requested.
  DebugTiming timing(L"eventStorageSearch " + filter +
                     (boost::wformat(L" limit: %1% offset: %2%") % limit % offset).str());
  // 25000 becomes 10000, while 5 and 0 stay as they are. The caller is not told of the cut; to see
  // further events it has to search again with a larger offset.
  const std::uint32_t capped = limit < kMaxEventsPerSearch ? limit : kMaxEventsPerSearch;
  // Extract takes the offset before the limit, the reverse of this method's parameters. Both are
  // 32-bit numbers, so the compiler would not notice a swap.
  getEventStorageClient()->Extract(filter, offset, capped, notifier);
}

}  // namespace Vigil
