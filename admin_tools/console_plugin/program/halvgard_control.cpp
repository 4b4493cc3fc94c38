// halvgard-control: command-line administration of the product.
#include <clocale>

#include "admin_tools/console_plugin/commands/run.h"
#include "fabric/dblite/dblite.h"

int main(int argc, char* argv[]) {
  // A run opens a database or two for a few queries.
  fabric::dblite::tune_for_short_runs();
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  return RunControl(argc, argv);
}
