// The stand-in's product operations that the settings commands use: export
// and import of all application settings (interface 0, ExportProduct and
// ImportProduct). The stand-in only records the file name of each request; it
// answers success unless the script refuses.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common_files/mutex.h"
#include "standins/standin_server.h"

namespace Standins {

class ProductOperationsService : public IService {
 public:
  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  // (command identifier, file name) of every request served, in order.
  std::vector<std::pair<id_t, std::string>> Requests() const;

 private:
  mutable CommonFiles::Mutex mutex_;
  std::vector<std::pair<id_t, std::string>> requests_ GUARDED_BY(mutex_);
};

}  // namespace Standins
