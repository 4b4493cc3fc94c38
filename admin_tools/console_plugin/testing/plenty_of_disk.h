// Tests only: the error report's file-system query answers "plenty of room",
// so reports hold no disk warnings whatever the machine's /var looks like.
#pragma once

#include <sys/statvfs.h>

#include "admin_tools/console_plugin/error_report.h"
#include "admin_tools/console_plugin/testing/seams.h"

namespace console_testing {

class PlentyOfDisk {
 public:
  PlentyOfDisk() { error_report_testing::SetStatvfs(&Query); }
  ~PlentyOfDisk() { error_report_testing::SetStatvfs(nullptr); }
  PlentyOfDisk(const PlentyOfDisk&) = delete;
  PlentyOfDisk& operator=(const PlentyOfDisk&) = delete;

 private:
  static int Query(const char*, struct statvfs64* out) {
    *out = {};
    out->f_bsize = 4096;
    out->f_bfree = 1u << 20;
    out->f_files = 1u << 20;
    out->f_ffree = 1u << 20;
    return 0;
  }
};

}  // namespace console_testing
