// The stand-in quarantine task (task class 258): the nine quarantine commands
// (protocol 1415) addressed to one persistent task identifier, over a small
// real store. An added file is moved into the store's folder (one file per
// object, named by its identifier) and its metadata kept with it; restore
// copies it back out, remove deletes it. Export writes the selected objects
// and a "quarantine.db" file listing them into a folder; import reads such a
// folder back.
//
// Conditions are not evaluated: every condition selects every object (then
// Offset and Limit apply, a Limit of 0 meaning no limit); tests read the
// conditions the service received. A scripted refusal answers with a
// CommandError whose Type is the refusal's type (1 when it lies outside
// 1..11), ExtendedCode its code and Description its message.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common_files/mutex.h"
#include "quarantine_iface/src/settings/quarantine_types.h"
#include "standins/product_model.h"
#include "standins/standin_server.h"

namespace Standins {

// The persistent identifier of the model's first task of `task_class`, 0
// when it has none.
unsigned long long FirstTaskOfClass(const ProductModel& model, TaskClassType task_class);

class QuarantineService : public IService {
 public:
  // `folder` is created when the first object arrives.
  QuarantineService(unsigned long long task_id, std::string folder);

  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  // Tests: puts a record as it is (any classification), without a file;
  // returns its identifier.
  long long Put(Vigil::Quarantine::QuarantineObject record);
  std::vector<Vigil::Quarantine::QuarantineObject> Objects() const;
  // The filters of Get, GetStat (its condition alone), Export and
  // MassRemove, in order received.
  std::vector<Vigil::Quarantine::SQLFilter> Filters() const;
  // Add of this file name answers with `refusal` instead of acting.
  void RefuseAdd(const std::string& file, const Vigil::Quarantine::CommandError& refusal);
  // The file names of Add, in order received.
  std::vector<std::string> Added() const;
  // Where the contents of object `id` lie.
  std::string ContentPath(long long id) const;

 private:
  using Error = Vigil::Quarantine::CommandError;

  Error Add(const Vigil::Quarantine::Object& request, long long& id);
  Error Restore(const Vigil::Quarantine::RestoreInfo& request);
  Error Remove(long long id);
  std::vector<Vigil::Quarantine::QuarantineObject> Select(
      const Vigil::Quarantine::SQLFilter& filter);
  Error Export(const Vigil::Quarantine::ExportInfo& request);
  Error Import(const Vigil::Quarantine::ImportInfo& request);

  const unsigned long long task_id_;
  const std::string folder_;
  mutable CommonFiles::Mutex mutex_;
  std::vector<Vigil::Quarantine::QuarantineObject> objects_ GUARDED_BY(mutex_);
  std::vector<Vigil::Quarantine::SQLFilter> filters_ GUARDED_BY(mutex_);
  std::vector<std::pair<std::string, Vigil::Quarantine::CommandError>> refused_adds_ GUARDED_BY(mutex_);
  std::vector<std::string> added_ GUARDED_BY(mutex_);
  long long next_id_ GUARDED_BY(mutex_) = 1;
};

// Starts the model's quarantine task (class 258) and makes the service behind
// it, keeping its objects in `folder`.
std::shared_ptr<QuarantineService> StartQuarantine(ProductModel& model, const std::string& folder);

}  // namespace Standins
