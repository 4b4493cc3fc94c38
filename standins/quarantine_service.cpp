/*
 * Answers the quarantine commands of one task by turning them into calls on a QuarantineStore.
 * Serve decodes a command, runs the matching method and encodes the outcome, unless a refusal
 * takes its place. Listing, statistics, export and mass removal go through Select, which turns the
 * store's exceptions into an error beside an empty list. mutex_ covers just the notes kept here
 * (filters, added names, refusals) and is released before the store, which has a lock of its own,
 * is called.
 */
#include "standins/quarantine_service.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <exception>
#include <utility>

#include "Loom/opl/parse_error.h"
#include "Loom/protocol/payload.h"
#include "common_files/conv.h"
#include "quarantine_iface/src/quarantine_protocol.h"
#include "standins/data_folder.h"
#include "standins/payload_io.h"
#include "standins/store_failure.h"

namespace Standins {

namespace {

namespace Q = Vigil::Quarantine;
using fabric::Serialization::ContainerPtr;

// The listing of an exported folder.
constexpr const char* kListing = "quarantine.db";
constexpr std::size_t kMaxListingBytes = 64u << 20;

Q::CommandError Failed(int type, const std::wstring& description) {
  return Q::CommandError(static_cast<Q::ErrorType::Type>(type), description);
}

Q::CommandError FromRefusal(const BLIface::Settings::CommandError& refusal) {
  int type = static_cast<int>(refusal.Type);
  if (type < 1 || type > 11) type = 1;
  return Q::CommandError(static_cast<Q::ErrorType::Type>(type), refusal.Code,
                         Q::ErrorReason::Type{}, refusal.Message);
}

std::wstring Wide(const std::string& text) { return CommonFiles::conv::ConvertStringW()(text); }
std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

}  // namespace

unsigned long long FirstTaskOfClass(const ProductModel& model, TaskClassType task_class) {
  for (const auto& task : model.Tasks())
    if (task.Class == task_class) return task.TaskId.Id;
  return 0;
}

std::shared_ptr<QuarantineService> StartQuarantine(ProductModel& model,
                                                   std::shared_ptr<QuarantineStore> store,
                                                   std::shared_ptr<StatisticsLedger> ledger) {
  const unsigned long long id = FirstTaskOfClass(model, BLIface::Task::TaskClass::Quarantine);
  unsigned long long runtime_id = 0;
  model.Start(id, runtime_id);
  return std::make_shared<QuarantineService>(id, std::move(store), std::move(ledger));
}

std::shared_ptr<QuarantineService> StartQuarantine(ProductModel& model, const std::string& folder) {
  const unsigned long long id = FirstTaskOfClass(model, BLIface::Task::TaskClass::Quarantine);
  unsigned long long runtime_id = 0;
  model.Start(id, runtime_id);
  return std::make_shared<QuarantineService>(id, folder);
}

QuarantineService::QuarantineService(unsigned long long task_id,
                                     std::shared_ptr<QuarantineStore> store,
                                     std::shared_ptr<StatisticsLedger> ledger)
    : task_id_(task_id), store_(std::move(store)), ledger_(std::move(ledger)) {}

// The lambda runs while the delegated constructor's argument is worked out, so the folder is made
// before the store opens its database in it. No ledger is passed, so Record does nothing here.
QuarantineService::QuarantineService(unsigned long long task_id, const std::string& folder)
    : QuarantineService(task_id,
                        [&] {
                          MakeFolderOf(folder);
                          return std::make_shared<QuarantineStore>(folder + "/" + kQuarantineFile,
                                                                   folder + "/" +
                                                                       kQuarantineContents);
                        }()) {}

std::vector<Q::SQLFilter> QuarantineService::Filters() const {
  CommonFiles::MutexLock guard(mutex_);
  return filters_;
}

// Entries stay and are searched from the front, so the first refusal set for a name wins: after A
// and then B for one file, Add answers A.
void QuarantineService::RefuseAdd(const std::string& file, const Q::CommandError& refusal) {
  CommonFiles::MutexLock guard(mutex_);
  refused_adds_.emplace_back(file, refusal);
}

std::vector<std::string> QuarantineService::Added() const {
  CommonFiles::MutexLock guard(mutex_);
  return added_;
}

// Called after the store has reported success, so a failed command counts nothing. An exception
// must not get out, or a change already made would look failed.
void QuarantineService::Record(StatisticsLedger::QuarantineChange change) {
  if (!ledger_) return;
  try {
    ledger_->RecordQuarantine(std::time(nullptr), change);
  } catch (const std::exception&) {
    // The statistics task's loss, traced and marked by the ledger; the
    // quarantine's work is done.
  }
}

// The name is noted before the refusals are searched, so a refused file shows up in Added() too.
// The inner block ends the lock before the store starts on the file, which may mean copying it
// whole.
Q::CommandError QuarantineService::Add(const Q::Object& request, long long& id) {
  {
    CommonFiles::MutexLock guard(mutex_);
    added_.push_back(request.Filename);
    for (const auto& [file, refusal] : refused_adds_)
      if (file == request.Filename) return refusal;
  }
  const Q::CommandError done = store_->Add(request.Filename, request, id);
  if (done == Q::CommandError()) Record(StatisticsLedger::QuarantineChange::ManuallySaved);
  return done;
}

// The object is looked up first because an empty destination means its recorded path. The store
// deletes the object itself once it is copied out, without passing through Remove below, so the
// ledger gets one Restored and no Removed.
Q::CommandError QuarantineService::Restore(const Q::RestoreInfo& request) {
  const std::optional<Q::QuarantineObject> object = store_->Get(request.ID);
  if (!object) return Failed(4, L"no such object");
  const Q::CommandError done = store_->Restore(
      request.ID, Narrow(request.DestinationPath.empty() ? object->Filename
                                                         : request.DestinationPath));
  if (done == Q::CommandError()) Record(StatisticsLedger::QuarantineChange::Restored);
  return done;
}

Q::CommandError QuarantineService::Remove(long long id) {
  if (!store_->Remove(id)) return Failed(4, L"no such object");
  Record(StatisticsLedger::QuarantineChange::Removed);
  return Q::CommandError();
}

// An empty list can mean no match or a failure, so callers must look at `error`, which is written
// only on failure. The filter is noted before the store parses it, so Filters() also holds
// conditions that were refused.
std::vector<Q::QuarantineObject> QuarantineService::Select(const Q::SQLFilter& filter,
                                                           Error& error) {
  {
    CommonFiles::MutexLock guard(mutex_);
    filters_.push_back(filter);
  }
  try {
    return store_->Select(filter.Condition, filter.Offset, filter.Limit);
  } catch (const Loom::OPL::ParseErrorException& e) {
    error = Failed(5, Wide(e.Description()));
  } catch (const std::exception& e) {
    error = Failed(3, Wide(FailureText(store_->DatabasePath(), e)));
  }
  return {};
}

// The selected objects are copied out and stay in the store. Object 7 becomes the file "7", and
// its record in the listing keeps ID 7, by which Import finds the contents again. The listing is
// written last, so it names contents that are already in place.
Q::CommandError QuarantineService::Export(const Q::ExportInfo& request) {
  const std::string folder = Narrow(request.DestinationFolder);
  Q::CommandError error;
  const std::vector<Q::QuarantineObject> selected = Select(request.Filter, error);
  if (!(error == Q::CommandError())) return error;
  // Made in its parent opened by the rule for links: never at the end of a
  // link another user can change, which the files' own rule would refuse
  // only once the folder was made.
  try {
    MakeFolderOf(folder);
  } catch (const std::exception& e) {
    return Failed(3, Wide(e.what()));
  }
  Q::QuarantineObjectsArrayResult listing;
  try {
    for (const Q::QuarantineObject& object : selected) {
      CopyFile(store_->ContentPath(object.ID), folder, std::to_string(object.ID), 0600);
      listing.Objects.push_back(std::make_shared<Q::QuarantineObject>(object));
    }
    std::vector<unsigned char> bytes;
    if (!Write(listing)->GetBinary(bytes, false))
      return Failed(3, L"cannot make the listing");
    ReplaceFile(folder, kListing, std::string(bytes.begin(), bytes.end()), 0600);
  } catch (const std::exception& e) {
    return Failed(3, Wide(FailureText(folder, e)));
  }
  return Q::CommandError();
}

// A bad listing is type 6; an object's own failure is passed on and ends the loop, with the
// objects before it kept. If the listing has IDs 7 and 9 and the store's next ID is 20, they
// become 20 and 21; should 9 fail, 20 stays.
Q::CommandError QuarantineService::Import(const Q::ImportInfo& request) {
  const std::string folder = Narrow(request.SourceFolder);
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFile(folder + "/" + kListing, kMaxListingBytes);
  } catch (const std::exception& e) {
    return Failed(6, Wide(FailureText(folder, e)));
  }
  if (!bytes) return Failed(6, L"not an exported quarantine");
  const auto* first = reinterpret_cast<const unsigned char*>(bytes->data());
  auto container = Loom::protocol::create_container(first, first + bytes->size());
  Q::QuarantineObjectsArrayResult listing;
  try {
    // Thrown to reach the handler below, so a container that cannot be made and one that does not
    // decode get the same answer.
    if (!container) throw std::runtime_error("unreadable");
    Loom::protocol::def_deserialize(listing, container);
  } catch (const std::exception&) {
    return Failed(6, L"not an exported quarantine");
  }
  for (const auto& object : listing.Objects) {
    long long id = 0;
    const Q::CommandError taken =
        store_->Take(*object, folder + "/" + std::to_string(object->ID), id);
    if (!(taken == Q::CommandError())) return taken;
  }
  return Q::CommandError();
}

// Gives no answer to a command of another protocol or task, nor to an unknown command number, even
// when a refusal is set.
std::optional<ContainerPtr> QuarantineService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  if (command.protocol_id != Loom::protocol::kProductProtocolId || command.task_id != task_id_)
    return std::nullopt;
  const std::optional<Q::CommandError> refused =
      refusal ? std::optional<Q::CommandError>(FromRefusal(*refusal)) : std::nullopt;
  // An answer with an outcome: the refusal, or what `fill` makes of it.
  auto answer = [&](auto empty, auto fill) {
    // A refused command gets an empty result with just the error set. As `fill` is not run,
    // neither the store nor the lists behind Added() and Filters() see it.
    if (refused) empty.Error = *refused;
    else fill(empty);
    return Write(empty);
  };
  switch (command.id) {
    case Q::QuarantineCommand::Add: {
      const auto request = Read<Q::Object>(command);
      return answer(Q::QuarantineIDResult(),
                    [&](Q::QuarantineIDResult& a) { a.Error = Add(request, a.ID); });
    }
    case Q::QuarantineCommand::GetOne: {
      const auto request = Read<Q::QuarantineID>(command);
      return answer(Q::QuarantineObjectResult(), [&](Q::QuarantineObjectResult& a) {
        if (const auto object = store_->Get(request.ID)) a.Record = *object;
        else a.Error = Failed(4, L"no such object");
      });
    }
    case Q::QuarantineCommand::Get: {
      const auto request = Read<Q::SQLFilter>(command);
      return answer(Q::QuarantineObjectsArrayResult(), [&](Q::QuarantineObjectsArrayResult& a) {
        for (const Q::QuarantineObject& object : Select(request, a.Error))
          a.Objects.push_back(std::make_shared<Q::QuarantineObject>(object));
      });
    }
    case Q::QuarantineCommand::Remove: {
      const auto request = Read<Q::QuarantineID>(command);
      // The answer is a bare CommandError, so `answer` is not needed. Remove runs only when there
      // is no refusal; Restore, Export and Import below follow the same pattern.
      return Write(refused ? *refused : Remove(request.ID));
    }
    case Q::QuarantineCommand::GetStat: {
      const auto request = Read<Q::StatFilter>(command);
      return answer(Q::StatResult(), [&](Q::StatResult& a) {
        // Built from the condition alone, so offset and limit keep their defaults. Objects of 100
        // and 250 bytes added at 1000 and 1500 give a count of 2, a total of 350 and a last time
        // of 1500.
        for (const Q::QuarantineObject& object : Select(Q::SQLFilter(request.Condition), a.Error)) {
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
        // Select returns a finished list, so deletions do not disturb the loop. The store is
        // unlocked between the steps: if one of three selected objects is already gone at its
        // turn, RemovedCount ends at 2.
        for (const Q::QuarantineObject& object : Select(request, a.Error))
          if (Remove(object.ID) == Q::CommandError()) ++a.RemovedCount;
      });
    }
    default:
      return std::nullopt;
  }
}

}  // namespace Standins
