/*
 * Answers event-storage commands from a database file and keeps that file's date range and
 * incomplete mark in step with its contents. A request is matched by protocol and task, then
 * decoded, run against the database and answered under one mutex, which appending also takes, so a
 * reply never sees a half-made change. The error in a reply is chosen before the work but does not
 * prevent it. Rotation resets the rows, the dates and the mark together.
 */
#include "standins/event_storage_service.h"

#include <ctime>
#include <stdexcept>
#include <utility>

#include "Loom/protocol/payload.h"
#include "event_storage/src/client/sync_client.h"
#include "standins/payload_io.h"

namespace Standins {

namespace {

namespace ES = Vigil::EventStorage;
using fabric::Serialization::ContainerPtr;

// The filter with the log's own order when it names none: an order clause
// is the last thing of a filter, in braces.
std::wstring Ordered(const std::wstring& filter) {
  // Trailing blanks are skipped so that a closing brace followed by a space still counts as an
  // order. An empty or blank filter finds no last character and gets the default: "(TaskName ==
  // s'second')" becomes "(TaskName == s'second') {rowid,d}".
  const auto last = filter.find_last_not_of(L" \t\r\n");
  if (last != std::wstring::npos && filter[last] == L'}') return filter;
  return filter + L" {rowid,d}";
}

// A refusal with code 3 gives error 3; with code 0 its type is used instead, so that the refusal
// is not mistaken for a missing code.
ES::ErrorType::Type ErrorOf(const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (!refusal) return ES::ErrorType::Success;
  return static_cast<ES::ErrorType::Type>(refusal->Code != 0 ? refusal->Code
                                                             : static_cast<int>(refusal->Type));
}

// Collects the rows of one page as raw events.
struct Collector : ES::IObjectNotifier {
  void Receive(ES::ID_t type, ES::ID_t id, const ES::BinaryBuffer_t& record) override {
    events.push_back(std::make_shared<ES::RawEvent>(type, id, record));
  }
  fabric::Serialization::StructList<ES::RawEvent> events;
};

}  // namespace

EventStorageService::EventStorageService(const std::string& db_path, unsigned long long task_id)
    : path_(db_path),
      task_id_(task_id),
      db_(std::make_unique<ES::DBStorage>(db_path)),
      dates_(std::make_unique<ES::DbInfo>(db_path)),
      incomplete_(db_path) {}

bool EventStorageService::Incomplete() const {
  CommonFiles::MutexLock guard(mutex_);
  return incomplete_.IsSet();
}

// A stored date of 0 stands for not set yet. On a new file, events dated 100 and then 250 give
// first and begin date 100 and end date 250. Rotation leaves the first event date alone.
void EventStorageService::Dated(unsigned long long date) {
  if (dates_->GetFirstEventDate() == 0) dates_->SetFirstEventDate(date);
  if (dates_->GetBeginDate() == 0) dates_->SetBeginDate(date);
  if (date > dates_->GetEndDate()) dates_->SetEndDate(date);
}

// Returns a copy made under the lock, so the caller can read it while further requests are served.
std::vector<EventStorageService::Extraction> EventStorageService::Extractions() const {
  CommonFiles::MutexLock guard(mutex_);
  return extractions_;
}

// Returns nullopt, without taking the lock, for another protocol or task. An exception from
// decoding or from the database leaves through here, and the guard releases the mutex.
std::optional<ContainerPtr> EventStorageService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (command.protocol_id != Loom::protocol::kProductProtocolId || command.task_id != task_id_)
    return std::nullopt;
  CommonFiles::MutexLock guard(mutex_);
  // A refusal outranks the mark: with both present the refusal's code is sent, with the mark alone
  // LogIncomplete, with neither Success.
  const ES::ErrorType::Type error =
      refusal || !incomplete_.IsSet() ? ErrorOf(refusal) : ES::ErrorType::LogIncomplete;
  switch (command.id) {
    case ES::EventStorageCommand::Count: {
      const auto request = Read<ES::Filter>(command);
      return Write(ES::CountRes(error, static_cast<unsigned>(db_->Count(request.filter))));
    }
    case ES::EventStorageCommand::Extract: {
      const auto request = Read<ES::ExtractParams>(command);
      // Recorded before the query runs and with the filter as it was sent, so a failing extraction
      // is listed too and the default order does not show.
      extractions_.push_back({request.filter, request.offset, request.limit});
      Collector rows;
      const auto got =
          db_->Extract(rows, Ordered(request.filter), request.offset, request.limit);
      return Write(ES::ExtractRes(error, std::move(rows.events), static_cast<unsigned>(got)));
    }
    case ES::EventStorageCommand::Remove: {
      const auto request = Read<ES::Filter>(command);
      // A removal reads nothing of the log: a missing event does not touch it.
      return Write(ES::RemoveRes(ErrorOf(refusal),
                                 static_cast<unsigned>(db_->Remove(request.filter))));
    }
    case ES::EventStorageCommand::DoRotate: {
      db_->Remove(L"");
      const auto now = static_cast<std::uint64_t>(std::time(nullptr));
      // One reading of the clock serves both dates, so the emptied log begins and ends at the same
      // second.
      dates_->SetBeginDate(now);
      dates_->SetEndDate(now);
      // The rotated log starts afresh: nothing is missing from it.
      incomplete_.Clear();
      return Write(ES::DoRotateRes(1));
    }
    case ES::EventStorageCommand::GetBeginDate:
      return Write(ES::Date(dates_->GetBeginDate()));
    case ES::EventStorageCommand::GetEndDate:
      return Write(ES::Date(dates_->GetEndDate()));
    default:
      return std::nullopt;
  }
}

std::shared_ptr<EventStorageService> MakeEventStorageService(ProductModel& model,
                                                             const std::string& db_path) {
  for (const auto& task : model.Tasks())
    if (task.Class == BLIface::Task::TaskClass::EventStorage) {
      unsigned long long runtime_id = 0;
      // Start needs somewhere to put the run identifier, but the service has no use for it: it
      // matches requests by the persistent task identifier.
      model.Start(task.TaskId.Id, runtime_id);
      return std::make_shared<EventStorageService>(db_path, task.TaskId.Id);
    }
  throw std::logic_error("the product has no event-storage task");
}

}  // namespace Standins
