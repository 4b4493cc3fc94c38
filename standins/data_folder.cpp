/*
 * Makes and opens data folders, reads whole files under a size limit, and replaces or copies
 * files. Writing funnels downwards: ReplaceFile and CopyFrom each hand ReplaceFileWith a callback
 * that fills a descriptor, and nothing takes the target's name before Commit. A DataFolder holds a
 * path and, for a temporary folder, the open parent through which its destructor removes it.
 * Failed system calls leave as std::runtime_error, mostly through Fail.
 */
#include "standins/data_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "common_files/folder.h"
#include "common_files/output_target.h"
#include "common_files/exception.h"
#include "libnet/detail/syscall.h"

namespace Standins {

namespace {

// The error number is a parameter, so a FolderError's number or a fixed one such as EFBIG gives
// the same form of message as errno does.
[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " " + path + ": " + CommonFiles::Util::GetErrnoMsg(error));
}

using CommonFiles::Descriptor;

using CommonFiles::RetryEintr;
using CommonFiles::WriteAll;

}  // namespace

void MakeFolderOf(const std::string& path) {
  // Trailing slashes would hide the last component: "/srv/data//" becomes "/srv/data", while "/"
  // keeps its one character.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::string parent, name;
  if (!CommonFiles::SplitPath(trimmed, parent, name)) return;  // "/", ".": there
  int error = 0;
  try {
    // In the parent opened by the rule for links, never by a name looked up
    // again.
    const CommonFiles::Folder above = CommonFiles::Folder::Open(parent);
    // EEXIST counts as success, whatever holds the name; DataFolder::Open finds out afterwards
    // whether it is a folder. The number is copied at once because destroying `above` may change
    // errno before Fail runs.
    if (!above.MakeFolder(name, 0700) && errno != EEXIST) error = errno;
  } catch (const CommonFiles::FolderError& e) {
    if (e.Refused()) throw std::runtime_error(e.Description());
    error = e.Error();
  }
  if (error != 0) Fail("cannot make the folder", path, error);
}

// Opening the folder after making it is a check only: a plain file under this name passes
// MakeFolderOf and fails here with ENOTDIR. The empty entry given to the constructor means the
// destructor removes nothing.
std::shared_ptr<DataFolder> DataFolder::Open(const std::string& path) {
  if (path.empty()) throw std::runtime_error("the data folder's name is empty");
  MakeFolderOf(path);
  try {
    (void)CommonFiles::Folder::Open(path);
  } catch (const CommonFiles::FolderError& e) {
    if (e.Refused()) throw std::runtime_error(e.Description());
    Fail(e.Error() == ENOTDIR ? "not a folder:" : "cannot reach the folder", path, e.Error());
  }
  return std::shared_ptr<DataFolder>(new DataFolder(path, {}));
}

std::shared_ptr<DataFolder> DataFolder::Temporary(const std::string& parent) {
  // Made and removed through the parent held open: a parent swapped for a
  // link meanwhile leads neither elsewhere.
  CommonFiles::SharedFolder above;
  try {
    above = std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(parent));
  } catch (const CommonFiles::FolderError& e) {
    if (e.Refused()) throw std::runtime_error(e.Description());
    Fail("cannot make a folder in", parent, e.Error());
  }
  // mkdtemp overwrites the X's in this string, so the name chosen is read back from what follows
  // the last slash.
  std::string made = above->Through("standin-XXXXXX");
  if (::mkdtemp(made.data()) == nullptr) Fail("cannot make a folder in", parent, errno);
  std::string name = made.substr(made.rfind('/') + 1);
  // Worked out before `above` and `name` are moved into the entry. Callers use this path; the
  // removal uses the entry.
  std::string path = above->PathOf(name);
  return std::shared_ptr<DataFolder>(
      new DataFolder(std::move(path), {std::move(above), std::move(name)}));
}

DataFolder::~DataFolder() {
  if (temporary_.folder) (void)temporary_.folder->RemoveAll(temporary_.name);
}

void ReplaceFile(const std::string& path, const std::string& name, const std::string& bytes,
                 unsigned mode) {
  ReplaceFileWith(path, name, mode, std::nullopt,
                  [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()); });
}

void ReplaceFileWith(const std::string& path, const std::string& name, unsigned mode,
                     std::optional<FileOwner> owner, const std::function<bool(int fd)>& write) {
  const std::string target = path + "/" + name;
  // Optional so that a refusal can be caught around the construction alone, while the target lives
  // on until Commit.
  std::optional<CommonFiles::OutputTarget> out;
  try {
    out.emplace(target, static_cast<mode_t>(mode));
  } catch (const CommonFiles::FolderError& e) {
    throw std::runtime_error(e.Description());
  }
  // The owner and the rights asked for go to a file of ours only, never to
  // a device or FIFO written in place; a regular file replaced keeps its
  // own unless an owner is given (a restored file takes its recorded ones).
  if (!out->InPlace() && (owner || !out->ReplacesAFile())) {
    // The owner goes first because a change of owner can clear the set-user-ID and set-group-ID
    // bits, which the mode set next may include.
    if (owner && ::fchown(out->fd(), owner->uid, owner->gid) != 0 && errno != EPERM)
      Fail("cannot give away", target, errno);
    ::fchmod(out->fd(), static_cast<mode_t>(mode));  // exactly `mode`, whatever the umask took
  }
  // The callback must leave errno set when it returns false. The throw destroys `out` without a
  // Commit.
  if (!write(out->fd())) Fail("cannot write", target, errno);
  try {
    out->Commit();
  } catch (const CommonFiles::FolderError& e) {
    throw std::runtime_error(e.Description());
  }
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
  const Descriptor file{
      RetryEintr([&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); })};
  if (!file) {
    // Only a missing name counts as "nothing"; a link fails with ELOOP because of O_NOFOLLOW and
    // throws.
    if (errno == ENOENT) return std::nullopt;
    Fail("cannot open", path, errno);
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) Fail("cannot read", path, errno);
  if (!S_ISREG(st.st_mode)) Fail("not a regular file:", path, EINVAL);
  // Spares reading a file already too long: three bytes against a limit of 2 stop here, while
  // exactly 2 pass. The loop checks again, as the file may grow after fstat.
  if (static_cast<unsigned long long>(st.st_size) > limit) Fail("too large:", path, EFBIG);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = Net::detail::read_fd(file.get(), buffer, sizeof buffer);
    if (n < 0) Fail("cannot read", path, errno);
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > limit) Fail("too large:", path, EFBIG);
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

void CopyFile(const std::string& source, const std::string& folder, const std::string& name,
              unsigned mode, std::optional<FileOwner> owner) {
  const Descriptor in{
      RetryEintr([&] { return ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); })};
  if (!in) Fail("cannot open", source, errno);
  CopyFrom(in.get(), source, folder, name, mode, owner);
}

void CopyFrom(int source, const std::string& shown, const std::string& folder,
              const std::string& name, unsigned mode, std::optional<FileOwner> owner) {
  struct stat st {};
  if (::fstat(source, &st) != 0) Fail("cannot read", shown, errno);
  if (!S_ISREG(st.st_mode)) Fail("not a regular file:", shown, EINVAL);
  // Tells a failed read from a failed write, since the callback can only return false for both and
  // ReplaceFileWith would blame the target.
  int read_error = 0;
  try {
    ReplaceFileWith(folder, name, mode, owner, [&](int out) {
      char buffer[65536];
      for (;;) {
        const ssize_t n = Net::detail::read_fd(source, buffer, sizeof buffer);
        if (n < 0) {
          read_error = errno;
          return false;
        }
        if (n == 0) return true;
        if (!WriteAll(out, buffer, static_cast<std::size_t>(n))) return false;
      }
    });
  } catch (const std::exception&) {
    // A read failure is reported again under the source's name; other errors pass on unchanged.
    if (read_error != 0) Fail("cannot read", shown, read_error);
    throw;
  }
}

}  // namespace Standins
