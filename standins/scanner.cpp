#include "standins/scanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common_files/conv.h"

namespace Standins {

std::wstring TestThreatName() { return std::wstring(kTestThreatMarker.begin(), kTestThreatMarker.end()); }

Vigil::Events::ThreatDetectedEventData TestThreatDetection(const std::string& path) {
  namespace VE = Vigil::Events;
  const std::wstring name = CommonFiles::conv::ConvertStringW()(path);
  return VE::ThreatDetectedEventData(VE::ObjectProcessingData(name, VE::ObjectProcessedSource::LocalFile),
                                     name, TestThreatName(), Loom::Settings::VerdictType::Virware,
                                     Loom::Settings::DangerLevel::High, VE::DetectCertainty::Sure);
}

namespace {

// Whether the file open as `fd` holds the marker; sets `error` when it
// cannot be read.
bool DescriptorHoldsMarker(int fd, bool& error) {
  // Read in blocks, keeping the last marker-length-1 bytes so a marker that
  // straddles two blocks is still seen.
  const size_t keep = kTestThreatMarker.size() - 1;
  std::string window;
  char block[64 * 1024];
  for (;;) {
    const ssize_t n = CommonFiles::RetryEintr([&] { return ::read(fd, block, sizeof block); });
    if (n < 0) {
      error = true;
      return false;
    }
    if (n == 0) return false;
    window.append(block, static_cast<size_t>(n));
    if (window.find(kTestThreatMarker) != std::string::npos) return true;
    if (window.size() > keep) window.erase(0, window.size() - keep);
  }
}

std::string Below(const std::string& path, const std::string& name) {
  return !path.empty() && path.back() == '/' ? path + name : path + "/" + name;
}

// Walks the entry `name` of `folder` (shown as `path`). Returns false when
// `each` asked to stop.
bool Walk(const CommonFiles::SharedFolder& folder, const std::string& name,
          const std::string& path, const std::function<bool(const ScanObject&)>& each) {
  ScanObject object{path, false, false, {}, {}};
  if (!folder->Stat(name, object.node)) {
    object.error = true;
    return each(object);
  }
  if (S_ISDIR(object.node.st_mode)) {
    // Descended through the folder itself, never through a link swapped in
    // for it afterwards.
    CommonFiles::SharedFolder inside;
    std::vector<std::string> entries;
    try {
      inside = std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::OpenIn(*folder, name));
    } catch (const CommonFiles::FolderError&) {
    }
    if (!inside || !inside->Names(entries)) {
      object.error = true;
      return each(object);
    }
    std::sort(entries.begin(), entries.end());
    for (const std::string& entry : entries)
      if (!Walk(inside, entry, Below(path, entry), each)) return false;
    return true;
  }
  object.entry = CommonFiles::FolderEntry{folder, name};
  if (S_ISREG(object.node.st_mode)) {
    // O_NOFOLLOW and the node looked at: a link or another file put in its
    // place after the look is not what is read.
    const CommonFiles::Descriptor file = folder->OpenFile(name, O_RDONLY | O_NONBLOCK);
    struct stat opened {};
    if (!file || ::fstat(file.get(), &opened) != 0 || !CommonFiles::SameNode(opened, object.node))
      object.error = true;
    else
      object.threat = DescriptorHoldsMarker(file.get(), object.error);
  }
  return each(object);
}

}  // namespace

bool FileHoldsMarker(const std::string& path, bool& error) {
  error = false;
  // O_NOFOLLOW: a link swapped in after the walk looked must not be read.
  const CommonFiles::Descriptor file(CommonFiles::RetryEintr(
      [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK); }));
  if (!file) {
    error = true;
    return false;
  }
  return DescriptorHoldsMarker(file.get(), error);
}

void WalkPaths(const std::vector<std::string>& paths,
               const std::function<bool(const ScanObject&)>& each) {
  for (const std::string& path : paths) {
    // The folder of the path opened once, by the rule for links: a link
    // another user can change on the way leads the scan nowhere.
    std::string folder, name;
    const bool named = CommonFiles::SplitPath(path, folder, name);
    CommonFiles::SharedFolder opened;
    try {
      opened = std::make_shared<const CommonFiles::Folder>(
          CommonFiles::Folder::Open(named ? folder : path));
    } catch (const CommonFiles::FolderError&) {
    }
    if (!opened) {
      if (!each(ScanObject{path, false, true, {}, {}})) return;
      continue;
    }
    if (!named) {
      // A path without a last name ("/", "tree/"): the folder itself.
      std::vector<std::string> entries;
      if (!opened->Names(entries)) {
        if (!each(ScanObject{path, false, true, {}, {}})) return;
        continue;
      }
      std::sort(entries.begin(), entries.end());
      bool go_on = true;
      for (const std::string& entry : entries)
        if (!(go_on = Walk(opened, entry, Below(path, entry), each))) break;
      if (!go_on) return;
      continue;
    }
    if (!Walk(opened, name, path, each)) return;
  }
}

}  // namespace Standins
