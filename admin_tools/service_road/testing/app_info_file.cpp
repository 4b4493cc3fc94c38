#include "admin_tools/service_road/testing/app_info_file.h"

#include "admin_tools/service_road/detail/app_info_file.h"
#include "admin_tools/service_road/service_road.h"

void service_road_testing::SetAppInfoFile(const std::string& path) {
  Vigil::Road::detail::AppInfoFileStorage() =
      path.empty() ? std::string(Vigil::Road::kAppInfoFile) : path;
}
