/*
 * Splits a file's path into folder and name, and opens the folder on first use.
 */
#include "spoor/trace_folder.h"

namespace spoor {

std::shared_ptr<TraceFolder> TraceFolder::Of(const std::string& file_path, std::string& name) {
  std::string folder;
  (void)CommonFiles::SplitPath(file_path, folder, name);
  return std::make_shared<TraceFolder>(folder);
}

CommonFiles::SharedFolder TraceFolder::Get() {
  // Held during the open as well, so concurrent first callers share one folder.
  fabric::threading::LocalMutex::ScopedLock lock(mutex_);
  if (!folder_)
    folder_ = std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(path_));
  return folder_;
}

}  // namespace spoor
