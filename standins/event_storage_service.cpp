#include "standins/event_storage_service.h"

#include <ctime>
#include <stdexcept>
#include <utility>

#include "Loom/protocol/payload.h"
#include "event_storage/src/client/sync_client.h"
#include "event_storage/src/db_info.h"

namespace Standins {

namespace {

namespace ES = Vigil::EventStorage;
using fabric::Serialization::ContainerPtr;

template <class Request>
Request Read(const Command& command) {
  if (!command.payload) throw std::runtime_error("request without a body");
  Request request;
  Loom::protocol::def_deserialize(request, command.payload);
  return request;
}

template <class Answer>
ContainerPtr Write(const Answer& answer) {
  ContainerPtr body = Loom::protocol::create_container();
  Loom::protocol::def_serialize(answer, body);
  return body;
}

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
    : path_(db_path), task_id_(task_id), db_(std::make_unique<ES::DBStorage>(db_path)) {
  ES::DbInfo info(path_);  // the date tables exist from the start
}

std::optional<ContainerPtr> EventStorageService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (command.protocol_id != Loom::protocol::kProductProtocolId || command.task_id != task_id_)
    return std::nullopt;
  CommonFiles::MutexLock guard(mutex_);
  const ES::ErrorType::Type error = ErrorOf(refusal);
  switch (command.id) {
    case ES::EventStorageCommand::Count: {
      const auto request = Read<ES::Filter>(command);
      return Write(ES::CountRes(error, static_cast<unsigned>(db_->Count(request.filter))));
    }
    case ES::EventStorageCommand::Extract: {
      const auto request = Read<ES::ExtractParams>(command);
      Collector rows;
      const auto got = db_->Extract(rows, request.filter, request.offset, request.limit);
      return Write(ES::ExtractRes(error, std::move(rows.events), static_cast<unsigned>(got)));
    }
    case ES::EventStorageCommand::Remove: {
      const auto request = Read<ES::Filter>(command);
      return Write(ES::RemoveRes(error, static_cast<unsigned>(db_->Remove(request.filter))));
    }
    case ES::EventStorageCommand::DoRotate: {
      db_->Remove(L"");
      ES::DbInfo info(path_);
      const auto now = static_cast<std::uint64_t>(std::time(nullptr));
      info.SetBeginDate(now);
      info.SetEndDate(now);
      return Write(ES::DoRotateRes(1));
    }
    case ES::EventStorageCommand::GetBeginDate:
      return Write(ES::Date(ES::DbInfo(path_).GetBeginDate()));
    case ES::EventStorageCommand::GetEndDate:
      return Write(ES::Date(ES::DbInfo(path_).GetEndDate()));
    default:
      return std::nullopt;
  }
}

std::shared_ptr<EventStorageService> MakeEventStorageService(ProductModel& model,
                                                             const std::string& db_path) {
  for (const auto& task : model.Tasks())
    if (task.Class == BLIface::Task::TaskClass::EventStorage) {
      unsigned long long runtime_id = 0;
      model.Start(task.TaskId.Id, runtime_id);
      return std::make_shared<EventStorageService>(db_path, task.TaskId.Id);
    }
  throw std::logic_error("the product has no event-storage task");
}

}  // namespace Standins
