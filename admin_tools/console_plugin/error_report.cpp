/*
 * Writes the failure report to standard error in a fixed order: file-system warnings, the message,
 * then the debug context. The file-system query goes through a replaceable pointer, so the
 * thresholds can be exercised without a full disk.
 */
#include "admin_tools/console_plugin/error_report.h"

#include <sys/statvfs.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/console_seams.h"
#include "common_files/control_escape.h"

namespace {

// The file system that holds this folder is the one checked for space.
constexpr const char* kProductVarFolder = "/var/opt/brimvault/apps/";

int QueryFileSystem(struct statvfs64* out) {
  return console_detail::g_statvfs(kProductVarFolder, out);
}

void Line(const std::string& text) { std::cerr << text << std::endl; }

}  // namespace

namespace console_detail {
StatvfsFunction g_statvfs = &::statvfs64;
}  // namespace console_detail

void ShowErrorMessage(const application_error& error, bool debug) {
  struct statvfs64 fs {};
  // A failed query drops both warnings and nothing else; the error itself is still reported.
  if (QueryFileSystem(&fs) == 0) {
    // Computed in 64 bits: 4096-byte blocks times 2^40 free ones is 2^52, which 32 bits would cut
    // to 0 and report as low space.
    const std::uint64_t free_bytes =
        static_cast<std::uint64_t>(fs.f_bsize) * static_cast<std::uint64_t>(fs.f_bfree);
    if (free_bytes < kLowDiskSpaceBytes) {
      Line("Warning: low disk space. Please check your /var filesystem");
    }
    // A total of 0 means the file system gives no inode count, so a free count of 0 says nothing
    // there.
    if (fs.f_files != 0 && fs.f_ffree < kLowFreeInodes) {
      Line("Warning: /var filesystem is short of free inodes");
    }
  }

  // The message may quote a name from outside (a file's, a task's).
  if (!error.special())
    Line(boost::str(boost::format("Error: %1%") % CommonFiles::ControlsEscaped(error.what())));

  // Printed for a special error too, whose message line was left out above.
  if (debug) {
    const application_error::context& origin = error.details();
    if (!origin.info.empty()) {
      Line(boost::str(boost::format("\tInternal info: %1%") % CommonFiles::ControlsEscaped(origin.info)));
    }
    Line(boost::str(boost::format("\tFile: %1%") % origin.file));
    Line(boost::str(boost::format("\tLine: %1%") % origin.line));
    if (origin.exception_type != nullptr) {
      Line(boost::str(boost::format("\tOriginal exception: %1%") % origin.exception_type->name()));
    }
  }
}

bool DebugRequested(const boost::program_options::variables_map& options) {
  return options.count("debug") != 0 || std::getenv("ORB_DEBUG") != nullptr;
}
