#include "standins/quarantine_service.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "Loom/protocol/payload.h"
#include "standins/payload_io.h"
#include "common_files/conv.h"
#include "quarantine_iface/src/quarantine_protocol.h"

namespace Standins {

namespace {

namespace Q = Vigil::Quarantine;
namespace fsys = std::filesystem;
using fabric::Serialization::ContainerPtr;

constexpr const char* kStoreFile = "/quarantine.db";

Q::CommandError Failed(Q::ErrorType::Type type, const std::wstring& description) {
  return Q::CommandError(type, description);
}

Q::CommandError FromRefusal(const BLIface::Settings::CommandError& refusal) {
  int type = static_cast<int>(refusal.Type);
  if (type < 1 || type > 11) type = 1;
  return Q::CommandError(static_cast<Q::ErrorType::Type>(type), refusal.Code,
                         Q::ErrorReason::Type{}, refusal.Message);
}

std::wstring Wide(const std::string& text) { return CommonFiles::conv::ConvertStringW()(text); }
std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

// Moves a file, copying across file systems.
void MoveFile(const std::string& from, const std::string& to) {
  std::error_code error;
  fsys::rename(from, to, error);
  if (!error) return;
  fsys::copy_file(from, to, fsys::copy_options::overwrite_existing);
  fsys::remove(from);
}

}  // namespace

unsigned long long FirstTaskOfClass(const ProductModel& model, TaskClassType task_class) {
  for (const auto& task : model.Tasks())
    if (task.Class == task_class) return task.TaskId.Id;
  return 0;
}

std::shared_ptr<QuarantineService> StartQuarantine(ProductModel& model, const std::string& folder) {
  const unsigned long long id = FirstTaskOfClass(model, BLIface::Task::TaskClass::Quarantine);
  unsigned long long runtime_id = 0;
  model.Start(id, runtime_id);
  return std::make_shared<QuarantineService>(id, folder);
}

QuarantineService::QuarantineService(unsigned long long task_id, std::string folder)
    : task_id_(task_id), folder_(std::move(folder)) {}

std::string QuarantineService::ContentPath(long long id) const {
  return folder_ + "/" + std::to_string(id);
}

long long QuarantineService::Put(Q::QuarantineObject record) {
  CommonFiles::MutexLock guard(mutex_);
  record.ID = next_id_++;
  objects_.push_back(record);
  return record.ID;
}

std::vector<Q::QuarantineObject> QuarantineService::Objects() const {
  CommonFiles::MutexLock guard(mutex_);
  return objects_;
}

std::vector<Q::SQLFilter> QuarantineService::Filters() const {
  CommonFiles::MutexLock guard(mutex_);
  return filters_;
}

void QuarantineService::RefuseAdd(const std::string& file, const Q::CommandError& refusal) {
  CommonFiles::MutexLock guard(mutex_);
  refused_adds_.emplace_back(file, refusal);
}

std::vector<std::string> QuarantineService::Added() const {
  CommonFiles::MutexLock guard(mutex_);
  return added_;
}

Q::CommandError QuarantineService::Add(const Q::Object& request, long long& id) {
  {
    CommonFiles::MutexLock guard(mutex_);
    for (const auto& [file, refusal] : refused_adds_)
      if (file == request.Filename) return refusal;
  }
  struct stat record {};
  if (::stat(request.Filename.c_str(), &record) != 0 || !S_ISREG(record.st_mode))
    return Failed(Q::ErrorType::Type{2}, L"no such regular file: " + Wide(request.Filename));
  Q::QuarantineObject object;
  object.Filename = Wide(request.Filename);
  object.Type = object.OrigType = request.Type;
  object.DangerLevel = object.OrigDangerLevel = request.DangerLevel;
  object.VerdictType = object.OrigVerdictType = request.VerdictType;
  object.DetectCertainty = object.OrigDetectCertainty = request.DetectCertainty;
  object.ThreatNames = object.OrigThreatNames = request.ThreatNames;
  object.IsComposite = request.IsComposite;
  object.UID = record.st_uid;
  object.GID = record.st_gid;
  object.Mode = record.st_mode & 07777;
  object.Size = static_cast<unsigned long long>(record.st_size);
  object.AddTimestamp = static_cast<unsigned int>(std::time(nullptr));
  CommonFiles::MutexLock guard(mutex_);
  object.ID = next_id_;
  try {
    fsys::create_directories(folder_);
    MoveFile(request.Filename, ContentPath(object.ID));
  } catch (const std::exception& e) {
    return Failed(Q::ErrorType::Type{3}, Wide(e.what()));
  }
  ++next_id_;
  objects_.push_back(object);
  id = object.ID;
  return Q::CommandError();
}

Q::CommandError QuarantineService::Restore(const Q::RestoreInfo& request) {
  CommonFiles::MutexLock guard(mutex_);
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if (it->ID != request.ID) continue;
    const std::string target =
        Narrow(request.DestinationPath.empty() ? it->Filename : request.DestinationPath);
    std::error_code error;
    fsys::copy_file(ContentPath(it->ID), target, fsys::copy_options::overwrite_existing, error);
    if (error) return Failed(Q::ErrorType::Type{3}, Wide(error.message()));
    fsys::remove(ContentPath(it->ID), error);
    objects_.erase(it);
    return Q::CommandError();
  }
  return Failed(Q::ErrorType::Type{4}, L"no such object");
}

Q::CommandError QuarantineService::Remove(long long id) {
  CommonFiles::MutexLock guard(mutex_);
  for (auto it = objects_.begin(); it != objects_.end(); ++it) {
    if (it->ID != id) continue;
    std::error_code error;
    fsys::remove(ContentPath(id), error);
    objects_.erase(it);
    return Q::CommandError();
  }
  return Failed(Q::ErrorType::Type{4}, L"no such object");
}

std::vector<Q::QuarantineObject> QuarantineService::Select(const Q::SQLFilter& filter) {
  CommonFiles::MutexLock guard(mutex_);
  filters_.push_back(filter);
  std::vector<Q::QuarantineObject> selected;
  for (std::size_t i = filter.Offset; i < objects_.size(); ++i) {
    if (filter.Limit != 0 && selected.size() >= filter.Limit) break;
    selected.push_back(objects_[i]);
  }
  return selected;
}

Q::CommandError QuarantineService::Export(const Q::ExportInfo& request) {
  const std::string folder = Narrow(request.DestinationFolder);
  const std::vector<Q::QuarantineObject> selected = Select(request.Filter);
  Q::QuarantineObjectsArrayResult listing;
  std::error_code error;
  fsys::create_directories(folder, error);
  for (const Q::QuarantineObject& object : selected) {
    fsys::copy_file(ContentPath(object.ID), folder + "/" + std::to_string(object.ID),
                    fsys::copy_options::overwrite_existing, error);
    listing.Objects.push_back(std::make_shared<Q::QuarantineObject>(object));
  }
  ContainerPtr body = Write(listing);
  std::vector<unsigned char> bytes;
  std::ofstream out(folder + kStoreFile, std::ios::binary | std::ios::trunc);
  if (!body->GetBinary(bytes, false) || !out.write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size())))
    return Failed(Q::ErrorType::Type{3}, L"couldn't write " + Wide(folder + kStoreFile));
  return Q::CommandError();
}

Q::CommandError QuarantineService::Import(const Q::ImportInfo& request) {
  const std::string folder = Narrow(request.SourceFolder);
  std::ifstream in(folder + kStoreFile, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  auto container = Loom::protocol::create_container(bytes.data(), bytes.data() + bytes.size());
  if (!container) return Failed(Q::ErrorType::Type{6}, L"not an exported quarantine");
  Q::QuarantineObjectsArrayResult listing;
  try {
    Loom::protocol::def_deserialize(listing, container);
  } catch (const std::exception&) {
    return Failed(Q::ErrorType::Type{6}, L"not an exported quarantine");
  }
  CommonFiles::MutexLock guard(mutex_);
  std::error_code made;
  fsys::create_directories(folder_, made);
  for (const auto& object : listing.Objects) {
    Q::QuarantineObject copy = *object;
    copy.ID = next_id_++;
    std::error_code error;
    fsys::copy_file(folder + "/" + std::to_string(object->ID), ContentPath(copy.ID),
                    fsys::copy_options::overwrite_existing, error);
    objects_.push_back(copy);
  }
  return Q::CommandError();
}

std::optional<ContainerPtr> QuarantineService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (command.protocol_id != Loom::protocol::kProductProtocolId || command.task_id != task_id_)
    return std::nullopt;
  const std::optional<Q::CommandError> refused =
      refusal ? std::optional<Q::CommandError>(FromRefusal(*refusal)) : std::nullopt;
  // An answer with an outcome: the refusal, or what `fill` makes of it.
  auto answer = [&](auto empty, auto fill) {
    if (refused) empty.Error = *refused;
    else fill(empty);
    return Write(empty);
  };
  switch (command.id) {
    case Q::QuarantineCommand::Add: {
      const auto request = Read<Q::Object>(command);
      {
        CommonFiles::MutexLock guard(mutex_);
        added_.push_back(request.Filename);
      }
      return answer(Q::QuarantineIDResult(),
                    [&](Q::QuarantineIDResult& a) { a.Error = Add(request, a.ID); });
    }
    case Q::QuarantineCommand::GetOne: {
      const auto request = Read<Q::QuarantineID>(command);
      return answer(Q::QuarantineObjectResult(), [&](Q::QuarantineObjectResult& a) {
        CommonFiles::MutexLock guard(mutex_);
        a.Error = Failed(Q::ErrorType::Type{4}, L"no such object");
        for (const Q::QuarantineObject& object : objects_) {
          if (object.ID != request.ID) continue;
          a.Record = object;
          a.Error = Q::CommandError();
        }
      });
    }
    case Q::QuarantineCommand::Get: {
      const auto request = Read<Q::SQLFilter>(command);
      return answer(Q::QuarantineObjectsArrayResult(), [&](Q::QuarantineObjectsArrayResult& a) {
        for (const Q::QuarantineObject& object : Select(request))
          a.Objects.push_back(std::make_shared<Q::QuarantineObject>(object));
      });
    }
    case Q::QuarantineCommand::Remove: {
      const auto request = Read<Q::QuarantineID>(command);
      return Write(refused ? *refused : Remove(request.ID));
    }
    case Q::QuarantineCommand::GetStat: {
      const auto request = Read<Q::StatFilter>(command);
      return answer(Q::StatResult(), [&](Q::StatResult& a) {
        for (const Q::QuarantineObject& object : Select(Q::SQLFilter(request.Condition))) {
          ++a.ObjectCount;
          a.TotalSize += object.Size;
          if (object.AddTimestamp > a.LastAddTime) a.LastAddTime = object.AddTimestamp;
        }
      });
    }
    case Q::QuarantineCommand::Restore: {
      const auto request = Read<Q::RestoreInfo>(command);
      return Write(refused ? *refused : Restore(request));
    }
    case Q::QuarantineCommand::Export: {
      const auto request = Read<Q::ExportInfo>(command);
      return Write(refused ? *refused : Export(request));
    }
    case Q::QuarantineCommand::Import: {
      const auto request = Read<Q::ImportInfo>(command);
      return Write(refused ? *refused : Import(request));
    }
    case Q::QuarantineCommand::MassRemove: {
      const auto request = Read<Q::SQLFilter>(command);
      return answer(Q::MassRemoveResult(), [&](Q::MassRemoveResult& a) {
        for (const Q::QuarantineObject& object : Select(request)) {
          Remove(object.ID);
          ++a.RemovedCount;
        }
      });
    }
    default:
      return std::nullopt;
  }
}

}  // namespace Standins
