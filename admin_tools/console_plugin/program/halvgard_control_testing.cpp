// halvgard-control as the tests run it: the application information file
// comes from HALVGARD_TESTING_APP_INFO, so that no test touches the
// installation's path, and HALVGARD_TESTING_REQUEST_DEADLINE_MS shortens the
// request deadline, so that a test of a service that does not answer waits a
// fraction of a second. Built only with the tests.
#include <chrono>
#include <clocale>
#include <cstdlib>

#include "admin_tools/console_plugin/commands/run.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "fabric/dblite/dblite.h"
#include "libnet/testing/request_deadline.h"

int main(int argc, char* argv[]) {
  // A run opens a database or two for a few queries.
  fabric::dblite::tune_for_short_runs();
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  if (const char* app_info = std::getenv("HALVGARD_TESTING_APP_INFO"))
    transp_utils_testing::SetAppInfoFile(app_info);
  if (const char* deadline = std::getenv("HALVGARD_TESTING_REQUEST_DEADLINE_MS"))
    Net::testing::SetRequestDeadline(std::chrono::milliseconds(std::atoll(deadline)));
  return RunControl(argc, argv);
}
