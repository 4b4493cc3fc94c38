#include "admin_tools/console_plugin/testing/seams.h"

#include "admin_tools/console_plugin/console_seams.h"
#include "admin_tools/console_plugin/transp_utils.h"

void transp_utils_testing::SetAppInfoFile(const std::string& path) {
  console_detail::AppInfoFilePath() = path.empty() ? std::string(kAppInfoFile) : path;
}

void error_report_testing::SetStatvfs(StatvfsFunction function) {
  console_detail::g_statvfs = function != nullptr ? function : &::statvfs64;
}

void progress_bar_testing::SetIsatty(IsattyFunction function) {
  console_detail::g_isatty = function != nullptr ? function : &::isatty;
}
