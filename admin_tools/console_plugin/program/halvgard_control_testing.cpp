// halvgard-control as the tests run it: the application information file
// comes from HALVGARD_TESTING_APP_INFO, so that no test touches the
// installation's path. Built only with the tests.
#include <clocale>
#include <cstdlib>

#include "admin_tools/console_plugin/commands/run.h"
#include "admin_tools/console_plugin/testing/seams.h"

int main(int argc, char* argv[]) {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  if (const char* app_info = std::getenv("HALVGARD_TESTING_APP_INFO"))
    transp_utils_testing::SetAppInfoFile(app_info);
  return RunControl(argc, argv);
}
