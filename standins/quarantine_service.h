// The stand-in quarantine task (task class 258): the nine quarantine commands
// (protocol 1415) addressed to one persistent task identifier, over a real
// store (quarantine_store.h). An added file is moved into the store with its
// metadata; restore copies it back out (where it came from, or where asked),
// remove deletes it. Conditions select what they say (the store's filter
// text); a condition that does not parse is refused with type 5 and the
// parser's words. Offset and Limit page the selection, a Limit of 0 meaning
// no limit. Export writes the selected objects and a "quarantine.db" file
// listing them into a folder (the listing: a QuarantineObjectsArrayResult in
// the binary form, the contents beside it named by ID); import reads such a
// folder back, each object under a new ID.
//
// With a ledger, what the statistics task counts of the quarantine is
// recorded: manual additions, restorations and removals. A scripted refusal
// answers with a CommandError whose Type is the refusal's type (1 when it
// lies outside 1..11), ExtendedCode its code and Description its message.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quarantine_iface/src/settings/quarantine_types.h"
#include "standins/product_model.h"
#include "standins/quarantine_store.h"
#include "standins/standin_server.h"
#include "standins/statistics_ledger.h"

namespace Standins {

// The persistent identifier of the model's first task of `task_class`, 0
// when it has none.
unsigned long long FirstTaskOfClass(const ProductModel& model, TaskClassType task_class);

class QuarantineService : public IService {
 public:
  QuarantineService(unsigned long long task_id, std::shared_ptr<QuarantineStore> store,
                    std::shared_ptr<StatisticsLedger> ledger = nullptr);
  // Over a store of its own in `folder` (made when missing): its records in
  // "quarantine.db", the contents in "quarantine/".
  QuarantineService(unsigned long long task_id, const std::string& folder);

  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  const std::shared_ptr<QuarantineStore>& Store() const { return store_; }

  // Tests: puts a record as it is (any classification), without a file;
  // returns its identifier.
  long long Put(Vigil::Quarantine::QuarantineObject record) { return store_->Put(record); }
  std::vector<Vigil::Quarantine::QuarantineObject> Objects() const { return store_->Select(L""); }
  // The filters of Get, GetStat (its condition alone), Export and
  // MassRemove, in order received.
  std::vector<Vigil::Quarantine::SQLFilter> Filters() const;
  // Add of this file name answers with `refusal` instead of acting.
  void RefuseAdd(const std::string& file, const Vigil::Quarantine::CommandError& refusal);
  // The file names of Add, in order received.
  std::vector<std::string> Added() const;
  // Where the contents of object `id` lie.
  std::string ContentPath(long long id) const { return store_->ContentPath(id); }

 private:
  using Error = Vigil::Quarantine::CommandError;

  Error Add(const Vigil::Quarantine::Object& request, long long& id);
  Error Restore(const Vigil::Quarantine::RestoreInfo& request);
  Error Remove(long long id);
  // The objects the filter selects, recorded; `error` set for a condition
  // that does not parse.
  std::vector<Vigil::Quarantine::QuarantineObject> Select(const Vigil::Quarantine::SQLFilter& filter,
                                                          Error& error);
  Error Export(const Vigil::Quarantine::ExportInfo& request);
  Error Import(const Vigil::Quarantine::ImportInfo& request);
  void Record(StatisticsLedger::QuarantineChange change);

  const unsigned long long task_id_;
  const std::shared_ptr<QuarantineStore> store_;
  const std::shared_ptr<StatisticsLedger> ledger_;
  mutable std::mutex mutex_;
  std::vector<Vigil::Quarantine::SQLFilter> filters_;  // guarded by mutex_
  std::vector<std::pair<std::string, Vigil::Quarantine::CommandError>> refused_adds_;  // mutex_
  std::vector<std::string> added_;                     // guarded by mutex_
};

// Starts the model's quarantine task (class 258) and makes the service behind
// it over `store`.
std::shared_ptr<QuarantineService> StartQuarantine(ProductModel& model,
                                                   std::shared_ptr<QuarantineStore> store,
                                                   std::shared_ptr<StatisticsLedger> ledger);
// The same over a store of its own in `folder`.
std::shared_ptr<QuarantineService> StartQuarantine(ProductModel& model, const std::string& folder);

}  // namespace Standins
