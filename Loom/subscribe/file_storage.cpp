#include "Loom/subscribe/file_storage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include <boost/lexical_cast.hpp>

#include "common_files/exception.h"
#include "spoor/trace.h"

namespace Loom::Subscribe::detail {

namespace {

bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::vector<std::string> ListFolder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0700);  // an existing folder is fine; listing tells
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) throw std::runtime_error("can't open dir " + folder);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  return names;
}

void WriteFileReplacing(const std::string& path, const std::vector<unsigned char>& bytes) {
  const std::string slash = path.substr(0, path.rfind('/') + 1);
  const std::string temporary = slash + "." + path.substr(slash.size()) + ".tmp";
  ::unlink(temporary.c_str());  // left by a crash
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        0600);
  if (fd < 0) CF_THROW(CommonFiles::Exception, "can't open file" + path);
  const bool written = WriteAll(fd, bytes.data(), bytes.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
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

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

int RemoveFolder(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) throw std::runtime_error("can't open dir " + folder);
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") ::unlinkat(dir_fd, name.c_str(), 0);
  }
  ::closedir(dir);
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
    ::unlink(path.c_str());
    return;
  }
  std::ofstream out(path, std::ios::trunc);
  if (!out) return;
  for (const std::string& id : ids) out << id << "\n";
}

std::string StoragePrefix(const std::string& index_path, const std::string& prefix) {
  const auto slash = index_path.rfind('/');
  if (prefix.find('/') != std::string::npos || slash == std::string::npos) return prefix;
  return index_path.substr(0, slash + 1) + prefix;
}

}  // namespace Loom::Subscribe::detail
