// The stand-in product's data folder: what the product keeps from one run to
// the next, in one folder named on its command line.
//
//   settings.xml    the product settings and every task with its settings
//                   and schedule, in the export form (settings_file.h)
//   events.db       the event log, an event database file
//   quarantine.db   the quarantine's records (quarantine_store.h) and
//   quarantine/     their contents, one file per object, named by its ID
//   statistics.db   what the statistics task counted (statistics_ledger.h)
//   events.db.incomplete, statistics.db.incomplete
//                   the marks of a log or statistics that miss what they
//                   could not store (incomplete_mark.h)
//   installed       the date of the first start
// and the folders a fresh product's settings name (fresh_settings.h):
// scan-area/, subscriptions/, updates/, traces/ (the trace, product_trace.h).
//
// The folder is made with mode 0700 when missing. Files are replaced whole:
// written under a temporary name created exclusively in the folder (a link
// is never followed), synced, then renamed onto their name, so a file is
// either the old one or the new one, whatever happens in between.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common_files/folder.h"

namespace Standins {

// The file `name` in `folder` replaced by `bytes`, by the output-file rule of
// CommonFiles::OutputTarget: an absent name or a regular file gets a new
// file written under a temporary name created exclusively in the folder
// (mode `mode`, or the mode of the regular file it replaces, a link never
// followed), synced and renamed onto `name`; a
// character device or a FIFO is written in place (its owner and mode left
// alone); a link, a folder, a socket or a block device is refused. Throws
// std::runtime_error naming the file and the reason; the old file is then
// left as it was.
void ReplaceFile(const std::string& folder, const std::string& name, const std::string& bytes,
                 unsigned mode = 0600);
// The same with what `write` puts into the temporary file's descriptor
// (false, errno set, on a failure), and, when given, the owner the file
// gets before it takes the name, with exactly `mode` even over a regular
// file (a refusal of the owner is ignored when this process may not give
// files away).
struct FileOwner {
  unsigned uid = 0, gid = 0;
};
void ReplaceFileWith(const std::string& folder, const std::string& name, unsigned mode,
                     std::optional<FileOwner> owner, const std::function<bool(int fd)>& write);
// Copies the regular file at `source` (a link is not followed) to `name` in
// `folder` as ReplaceFileWith does. Throws std::runtime_error.
void CopyFile(const std::string& source, const std::string& folder, const std::string& name,
              unsigned mode, std::optional<FileOwner> owner = std::nullopt);
// The same from the file open as `source` (read from its offset on; `shown`
// names it in messages).
void CopyFrom(int source, const std::string& shown, const std::string& folder,
              const std::string& name, unsigned mode, std::optional<FileOwner> owner = std::nullopt);

// Makes the folder `path` (mode 0700) when it is missing, in its parent
// opened by the rule for links (CommonFiles::Folder::Open). Throws
// std::runtime_error "cannot make the folder <path>: <reason>", or the
// toolkit's line for a link on the way that another user can change.
void MakeFolderOf(const std::string& path);

// The whole regular file at `path` (a link is not followed), or nothing when
// there is none. Throws std::runtime_error when it exists but cannot be
// read, is not a regular file, or is larger than `limit` bytes.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit);

inline constexpr const char* kSettingsFile = "settings.xml";
inline constexpr const char* kEventLogFile = "events.db";
inline constexpr const char* kQuarantineFile = "quarantine.db";
inline constexpr const char* kQuarantineContents = "quarantine";
inline constexpr const char* kStatisticsFile = "statistics.db";
inline constexpr const char* kInstallationFile = "installed";

class DataFolder {
 public:
  // The folder at `path`, made (mode 0700) when missing. Throws
  // std::runtime_error when it cannot be made or is not a folder.
  static std::shared_ptr<DataFolder> Open(const std::string& path);
  // A fresh folder "standin-XXXXXX" in `parent`, removed with all it holds
  // when the object goes: the state of one run only. Throws
  // std::runtime_error when it cannot be made.
  static std::shared_ptr<DataFolder> Temporary(const std::string& parent);

  ~DataFolder();
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` in the folder.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // ReplaceFile in this folder.
  void Replace(const std::string& name, const std::string& bytes) const {
    ReplaceFile(path_, name, bytes);
  }
  // ReadWholeFile of `name` in this folder, at most kMaxFileBytes.
  std::optional<std::string> Read(const std::string& name) const {
    return ReadWholeFile(*this / name, kMaxFileBytes);
  }

  static constexpr std::size_t kMaxFileBytes = 64u << 20;

 private:
  DataFolder(std::string path, CommonFiles::FolderEntry temporary)
      : path_(std::move(path)), temporary_(std::move(temporary)) {}

  std::string path_;
  CommonFiles::FolderEntry temporary_;  // a temporary folder in its parent
};

}  // namespace Standins
