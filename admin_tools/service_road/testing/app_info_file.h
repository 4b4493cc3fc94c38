// Tests only (the service_road_testing library, which no shipped program
// links): the application information file the road reads. A test program
// that links this never reads the installation's file: until a test names a
// file, and again after it is done with it, the road reads one that cannot
// exist, so no test talks to a product installed on the machine.
#pragma once

#include <string>

namespace service_road_testing {

// The file the road reads before any test names one: under /proc, where no
// one can make it.
inline constexpr const char* kNoProduct = "/proc/halvgard-tests-name-no-product/1415";

// Reads the application information file from `path` instead. Empty: the
// test is done with the file it named, which goes with its temporary folder;
// the road keeps that name (now of nothing), never the installation's.
void SetAppInfoFile(const std::string& path);

// Lays out the road in `folder` as installed and has the road read it: the
// application information file `folder`/1415 names the supervisor's
// configuration `folder`/sv.conf (and, when `var` is not empty, the folder
// of [paths] var), whose ListenAddress is `folder`/sv.sock. Returns the
// information file's path; the test names "" to SetAppInfoFile when done.
// Throws std::runtime_error when a file cannot be written.
std::string LayOutRoad(const std::string& folder, const std::string& var = "");

}  // namespace service_road_testing
