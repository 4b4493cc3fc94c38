// halvgard-svctl: the supervisor's control tool.
#include "supervisor/src/supervisor/svctl/svctl_main.h"

int main(int argc, char** argv) { return Loom::Supervisor::svctl_main(argc, argv); }
