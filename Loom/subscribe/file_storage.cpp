#include "Loom/subscribe/file_storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>

#include <boost/lexical_cast.hpp>

#include "common_files/exception.h"
#include "common_files/folder.h"
#include "common_files/output_target.h"
#include "spoor/trace.h"

namespace Loom::Subscribe::detail {

std::vector<std::string> ListFolder(const std::string& folder) {
  // Made in its parent opened by the rule for links; an existing folder is
  // fine, and any failure is the listing's to tell.
  std::string trimmed = folder, parent, name;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (CommonFiles::SplitPath(trimmed, parent, name)) {
    try {
      (void)CommonFiles::Folder::Open(parent).MakeFolder(name, 0700);
    } catch (const CommonFiles::FolderError&) {
    }
  }
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) throw std::runtime_error("can't open dir " + folder);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

void WriteFileReplacing(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::optional<CommonFiles::OutputTarget> out;
  try {
    out.emplace(path, 0600);
  } catch (const CommonFiles::FolderError&) {
    CF_THROW(CommonFiles::Exception, "can't open file" + path);
  }
  try {
    if (!CommonFiles::WriteAll(out->fd(), bytes.data(), bytes.size()))
      CF_THROW(CommonFiles::Exception, "write failed");
    out->Commit();
  } catch (const CommonFiles::Exception&) {
    // The new file goes with `out`; the old one stays.
    CF_THROW(CommonFiles::Exception, "can't write file" + path);
  }
}

void ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) CF_THROW(CommonFiles::Exception, "can't open file" + path);
  bytes.clear();
  unsigned char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      CF_THROW(CommonFiles::Exception, "can't read file" + path);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
}

// By path: a storage lives in its caller's own folders, and no program of
// this tree keeps one on disk (the event manager's clients pass no index).
void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

int RemoveFolder(const std::string& folder) {
  std::vector<std::string> names;
  try {
    const CommonFiles::Folder opened = CommonFiles::Folder::Open(folder);
    if (!opened.Names(names)) throw std::runtime_error("can't open dir " + folder);
    // Through the folder held open: a link is removed itself, a subfolder
    // stays.
    for (const std::string& name : names) (void)opened.Unlink(name);
  } catch (const CommonFiles::FolderError&) {
    throw std::runtime_error("can't open dir " + folder);
  }
  // By path, for RemoveFile's reason.
  return ::rmdir(folder.c_str()) == 0 ? 0 : -1;
}

std::string MessageName(unsigned id) {
  char name[16];
  std::snprintf(name, sizeof name, "m%010u", id);
  return name;
}

unsigned MessageNumber(const std::string& name) {
  return boost::lexical_cast<unsigned>(name.substr(1));
}

bool IsMessageName(const std::string& name) {
  if (name.size() != 11 || name[0] != 'm') return false;
  for (std::size_t i = 1; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  try {
    MessageNumber(name);
    return true;
  } catch (const boost::bad_lexical_cast&) {
    return false;
  }
}

std::vector<std::string> ReadIndex(const std::string& path) {
  std::vector<std::string> ids;
  if (path.empty()) return ids;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (IsValidSubscriptionId(line)) {
      ids.push_back(line);
    } else {
      SPOOR_TRACE(SubscribeTrace, spoor::TraceLevel::Error)
          << "skipping a bad line of the subscription index " << path;
    }
  }
  return ids;
}

void WriteIndex(const std::string& path, const std::vector<std::string>& ids) {
  if (ids.empty()) {
    RemoveFile(path);
    return;
  }
  std::string text;
  for (const std::string& id : ids) text += id + "\n";
  // Replaced whole, never written into: a crash leaves the old index, and a
  // second name of the old file keeps its bytes.
  try {
    WriteFileReplacing(path, std::vector<unsigned char>(text.begin(), text.end()));
  } catch (const CommonFiles::Exception&) {
    SPOOR_TRACE(SubscribeTrace, spoor::TraceLevel::Error)
        << "cannot write the subscription index " << path;
  }
}

std::string StoragePrefix(const std::string& index_path, const std::string& prefix) {
  const auto slash = index_path.rfind('/');
  if (prefix.find('/') != std::string::npos || slash == std::string::npos) return prefix;
  return index_path.substr(0, slash + 1) + prefix;
}

}  // namespace Loom::Subscribe::detail
