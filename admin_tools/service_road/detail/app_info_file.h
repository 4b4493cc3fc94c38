// Where the road's application information file is named: read through
// Vigil::Road::AppInfoFilePath(), written only by the tools' test-only
// libraries (service_road_testing, console_testing).
#pragma once

#include <string>

namespace Vigil::Road::detail {

std::string& AppInfoFileStorage();

}  // namespace Vigil::Road::detail
