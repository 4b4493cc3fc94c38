// Tests only (the service_road_testing library, which no shipped program
// links): the application information file the road reads.
#pragma once

#include <string>

namespace service_road_testing {

// Reads the application information file from `path` instead; empty puts the
// installation's path back.
void SetAppInfoFile(const std::string& path);

}  // namespace service_road_testing
