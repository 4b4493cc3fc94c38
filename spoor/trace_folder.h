// The folder a trace sink's files live in, resolved once.
//
// Trace files often lie in a folder every user shares (/tmp) or below one,
// and are written, rolled and removed by privileged processes. A path
// resolved again at every act is a path another user may have redirected in
// between (a folder on the way renamed and replaced by a link): every file
// of a sink, and of the earlier series a new one replaces, is therefore
// opened, looked at and removed through one descriptor of its folder.
#pragma once

#include <memory>
#include <string>

#include "common_files/folder.h"
#include "common_files/thread_annotations.h"
#include "fabric/threading/local_mutex.h"

namespace spoor {

class TraceFolder {
 public:
  // The folder at `path` ("." for the working folder). Nothing is opened
  // yet: a sink is made before its folder need exist.
  explicit TraceFolder(std::string path) : path_(std::move(path)) {}

  // The folder of the file at `file_path` (CommonFiles::SplitPath), and in
  // `name` the file's name in it (empty for a path that ends in '/').
  static std::shared_ptr<TraceFolder> Of(const std::string& file_path, std::string& name);

  // The folder, opened by the toolkit's rule for links
  // (CommonFiles::Folder::Open: a link on the way that another user can
  // change is refused) at the first call that can open it, and held from
  // then on, whatever the path names later. Throws CommonFiles::FolderError
  // while it cannot be opened (the next call tries again). Any thread.
  CommonFiles::SharedFolder Get();

  const std::string& path() const { return path_; }
  // "<path>/<name>", for messages.
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

 private:
  const std::string path_;
  fabric::threading::LocalMutex mutex_{0};
  CommonFiles::SharedFolder folder_ GUARDED_BY(mutex_);
};

}  // namespace spoor
