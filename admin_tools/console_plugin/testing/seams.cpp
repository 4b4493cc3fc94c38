/*
 * Passes a test's file path on to the service road and swaps the function pointers behind the disk
 * and terminal queries, where null selects the real system call again.
 */
#include "admin_tools/console_plugin/testing/seams.h"

#include "admin_tools/console_plugin/console_seams.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "admin_tools/service_road/testing/app_info_file.h"

void transp_utils_testing::SetAppInfoFile(const std::string& path) {
  service_road_testing::SetAppInfoFile(path);
}

void error_report_testing::SetStatvfs(StatvfsFunction function) {
  console_detail::g_statvfs = function != nullptr ? function : &::statvfs64;
}

void progress_bar_testing::SetIsatty(IsattyFunction function) {
  console_detail::g_isatty = function != nullptr ? function : &::isatty;
}
