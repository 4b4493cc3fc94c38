// halvgard-control: command-line administration of the product.
#include <clocale>

#include "admin_tools/console_plugin/commands/run.h"

int main(int argc, char* argv[]) {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  return RunControl(argc, argv);
}
