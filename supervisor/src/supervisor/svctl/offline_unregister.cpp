/*
 * Deletes an application's record by opening the registry storage directly, and turns each
 * std::exception into a status code plus a message on stderr.
 */
#include "supervisor/src/supervisor/svctl/offline_unregister.h"

#include <iostream>
#include <memory>

#include "supervisor/src/supervisor/storage/storage.h"
#include "supervisor/src/supervisor/svctl/svctl_commands.h"

namespace Loom {
namespace Supervisor {

int unregister_offline(int app_id, const std::string& registry_path) {
  // Declared outside both try blocks so that a failed open returns UnregisterFailed, while a
  // std::exception from the delete returns AppNotFound.
  std::unique_ptr<Storage> storage;
  try {
    storage = std::make_unique<Storage>(registry_path);
  } catch (const std::exception& e) {
    std::cerr << "Unregistering application error : " << e.what() << std::endl;
    return SvctlStatus::UnregisterFailed;
  }
  try {
    storage->DeleteProduct(static_cast<long long>(app_id));
    return SvctlStatus::Ok;
  } catch (const std::exception& e) {
    std::cerr << "Unregistering application error : " << e.what() << std::endl;
    return SvctlStatus::AppNotFound;
  }
}

}  // namespace Supervisor
}  // namespace Loom
