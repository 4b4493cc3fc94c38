// The stand-in's product operations that the settings commands use: export
// and import of all application settings (interface 0, ExportProduct and
// ImportProduct), each naming one file.
//
// Export writes everything the product has configured (settings_file.h)
// into the named file, replacing it whole (a temporary file beside it,
// mode 0600 since settings may hold a password, renamed onto the name; a
// link under the name is replaced, never followed). Import reads such a file
// (a link is not followed) and applies it (ProductModel::Import). A file
// that cannot be written or read, or does not hold the product's settings,
// is refused with type 2 and the reason; a scripted refusal answers instead
// of acting. The file names of the requests are kept for tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "standins/product_model.h"
#include "standins/standin_server.h"

namespace Standins {

class ProductOperationsService : public IService {
 public:
  explicit ProductOperationsService(std::shared_ptr<ProductModel> model);

  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;

  // (command identifier, file name) of every request served, in order.
  std::vector<std::pair<id_t, std::string>> Requests() const;

  // The largest settings file import reads.
  static constexpr std::size_t kMaxSettingsFileBytes = 16u << 20;

 private:
  std::shared_ptr<ProductModel> model_;
  mutable std::mutex mutex_;
  std::vector<std::pair<id_t, std::string>> requests_;
};

}  // namespace Standins
