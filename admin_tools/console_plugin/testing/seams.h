// Tests only (the console_testing library, which no program links): put the
// control tool's fixed paths and system queries where a test wants them.
#pragma once

#include <sys/statvfs.h>

#include <string>

namespace transp_utils_testing {
// Reads the application information file from `path` instead; empty: the
// test is done with it, and the road never goes back to the installation's
// file (service_road_testing::SetAppInfoFile, which this is).
void SetAppInfoFile(const std::string& path);
}  // namespace transp_utils_testing

namespace error_report_testing {
// Replaces the file-system query (statvfs64 of the product's folder under
// /var) for the rest of the test; null puts the real one back.
using StatvfsFunction = int (*)(const char* path, struct statvfs64* out);
void SetStatvfs(StatvfsFunction function);
}  // namespace error_report_testing

namespace progress_bar_testing {
// Replaces the terminal test of standard output (isatty) for the rest of the
// test; null puts the real one back.
using IsattyFunction = int (*)(int fd);
void SetIsatty(IsattyFunction function);
}  // namespace progress_bar_testing
