// The stand-in event-storage task: the six event-storage commands (interface
// 1415) addressed to the product's event-storage task, over a real event
// database file. Events come newest first (the order "{rowid,d}", which is
// what the control tool asks of a database file itself) unless the filter
// names an order. The file's date tables say what the log covers: the first
// event stored since the log began is its begin date (and, the first time,
// its first event date), the latest its end date. Rotation empties the log
// and dates it anew. A scripted refusal answers with the refusal's code (its
// type when the code is 0) as the reply's error, after doing the work, so an
// extraction still carries its rows.
//
// An event the log failed to take (a full disk) leaves the log incomplete:
// from then on counts and extractions answer ErrorType::LogIncomplete (after
// the work, as a refusal does) until the log is rotated. The mark is
// "<log>.incomplete" (incomplete_mark.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common_files/mutex.h"
#include "event_storage/src/db_info.h"
#include "event_storage/src/db_storage.h"
#include "standins/incomplete_mark.h"
#include "standins/product_model.h"
#include "standins/standin_server.h"

namespace Standins {

class EventStorageService : public IService {
 public:
  // Opens (creating when missing) the event database at `db_path`; serves the
  // commands whose task id is `task_id`. A mark of an incomplete log left
  // beside it is taken up.
  EventStorageService(const std::string& db_path, unsigned long long task_id);

  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  Vigil::EventStorage::DBStorage& Database() { return *db_; }

  // The extractions asked for, in order received.
  struct Extraction {
    std::wstring filter;
    unsigned offset = 0, limit = 0;
  };
  std::vector<Extraction> Extractions() const;

  // Adds one stored event (a class of stored_events.h) to the log, as the
  // product's tasks do while they run; raises the database's errors. An
  // event the database did not take marks the log incomplete first.
  template <class Stored>
  void Append(const Stored& event) {
    CommonFiles::MutexLock guard(mutex_);
    try {
      db_->Insert(event);
    } catch (...) {
      incomplete_.Set();
      throw;
    }
    Dated(event.GetObject().Header.Date);
  }

  // Whether the log misses events (since its last rotation).
  bool Incomplete() const;
  // The event database's path.
  const std::string& Path() const { return path_; }

 private:
  // The log now holds an event of `date`.
  void Dated(unsigned long long date) REQUIRES(mutex_);

  std::string path_;
  unsigned long long task_id_;
  mutable CommonFiles::Mutex mutex_;
  // Set once; the database is used under mutex_ (Database() is for tests
  // that read it while nothing is served).
  std::unique_ptr<Vigil::EventStorage::DBStorage> db_;
  std::vector<Extraction> extractions_ GUARDED_BY(mutex_);
  std::unique_ptr<Vigil::EventStorage::DbInfo> dates_ PT_GUARDED_BY(mutex_);
  IncompleteMark incomplete_ GUARDED_BY(mutex_);
};

// The service of `model`'s event-storage task (its first task of class 259),
// which this starts, so the task list shows it running.
std::shared_ptr<EventStorageService> MakeEventStorageService(ProductModel& model,
                                                             const std::string& db_path);

}  // namespace Standins
