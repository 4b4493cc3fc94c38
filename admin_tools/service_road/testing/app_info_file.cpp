#include "admin_tools/service_road/testing/app_info_file.h"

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
