/*
 * Points the road at a test's files by assigning to the one string that AppInfoFilePath() reads,
 * with no lock around it, so a change must not overlap a read on another thread.
 */
#include "admin_tools/service_road/testing/app_info_file.h"

#include <fstream>
#include <stdexcept>

#include "admin_tools/service_road/detail/app_info_file.h"
#include "admin_tools/service_road/service_road.h"

namespace {

// Before main: a test that reaches the road before naming a file finds no
// product rather than the installed one.
const bool g_no_product_yet = [] {
  Vigil::Road::detail::AppInfoFileStorage() = service_road_testing::kNoProduct;
  return true;
}();

}  // namespace

void service_road_testing::SetAppInfoFile(const std::string& path) {
  (void)g_no_product_yet;
  if (!path.empty()) Vigil::Road::detail::AppInfoFileStorage() = path;
}

std::string service_road_testing::LayOutRoad(const std::string& folder, const std::string& var) {
  const std::string app_info = folder + "/1415", conf = folder + "/sv.conf";
  std::ofstream info(app_info);
  info << "[bvfw]\nconf=" << conf << "\n";
  if (!var.empty()) info << "[paths]\nvar=" << var << "\n";
  std::ofstream address(conf);
  address << "ListenAddress=" << folder << "/sv.sock\n";
  // The streams buffer what they are given, so a failed open or write is certain to show only
  // here; flushing also puts both files in place before the road is pointed at them.
  if (!info.flush() || !address.flush())
    throw std::runtime_error("cannot lay out the road in " + folder);
  SetAppInfoFile(app_info);
  return app_info;
}
