#include "standins/scanner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common_files/conv.h"

namespace Standins {

namespace fs = std::filesystem;

std::wstring TestThreatName() { return std::wstring(kTestThreatMarker.begin(), kTestThreatMarker.end()); }

Vigil::Events::ThreatDetectedEventData TestThreatDetection(const std::string& path) {
  namespace VE = Vigil::Events;
  const std::wstring name = CommonFiles::conv::ConvertStringW()(path);
  return VE::ThreatDetectedEventData(VE::ObjectProcessingData(name, VE::ObjectProcessedSource::LocalFile),
                                     name, TestThreatName(), Loom::Settings::VerdictType::Virware,
                                     Loom::Settings::DangerLevel::High, VE::DetectCertainty::Sure);
}

bool FileHoldsMarker(const std::string& path, bool& error) {
  error = false;
  // O_NOFOLLOW: a link swapped in after the walk looked must not be read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = true;
    return false;
  }
  // Read in blocks, keeping the last marker-length-1 bytes so a marker that
  // straddles two blocks is still seen.
  const size_t keep = kTestThreatMarker.size() - 1;
  std::string window;
  char block[64 * 1024];
  bool found = false;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = true;
      break;
    }
    if (n == 0) break;
    window.append(block, static_cast<size_t>(n));
    if (window.find(kTestThreatMarker) != std::string::npos) {
      found = true;
      break;
    }
    if (window.size() > keep) window.erase(0, window.size() - keep);
  }
  ::close(fd);
  return found;
}

namespace {

// Returns false when `each` asked to stop.
bool Walk(const fs::path& path, const std::function<bool(const ScanObject&)>& each) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || status.type() == fs::file_type::not_found) {
    return each(ScanObject{path.string(), false, true});
  }
  if (status.type() == fs::file_type::directory) {
    std::vector<fs::path> entries;
    fs::directory_iterator it(path, ec);
    if (ec) return each(ScanObject{path.string(), false, true});
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      entries.push_back(it->path());
    }
    if (ec) {
      if (!each(ScanObject{path.string(), false, true})) return false;
    }
    std::sort(entries.begin(), entries.end());
    for (const fs::path& entry : entries) {
      if (!Walk(entry, each)) return false;
    }
    return true;
  }
  ScanObject object{path.string(), false, false};
  if (status.type() == fs::file_type::regular) object.threat = FileHoldsMarker(object.path, object.error);
  return each(object);
}

}  // namespace

void WalkPaths(const std::vector<std::string>& paths,
               const std::function<bool(const ScanObject&)>& each) {
  for (const std::string& path : paths) {
    if (!Walk(fs::path(path), each)) return;
  }
}

}  // namespace Standins
