// halvgard-svctl-unregister <registry file> <application id>: the removal
// that halvgard-svctl --unregister-app starts when no supervisor runs (see
// offline_unregister.h). Its exit status is the command's.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iostream>

#include "supervisor/src/supervisor/svctl/offline_unregister.h"
#include "supervisor/src/supervisor/svctl/svctl_commands.h"

int main(int argc, char** argv) {
  using Loom::Supervisor::SvctlStatus;
  char* end = nullptr;
  errno = 0;
  const long id = argc == 3 ? std::strtol(argv[2], &end, 10) : 0;
  if (argc != 3 || end == argv[2] || *end != '\0' || errno != 0 || id < INT_MIN ||
      id > INT_MAX) {
    std::cerr << "usage: halvgard-svctl-unregister <registry file> <application id>"
              << std::endl;
    return SvctlStatus::UnregisterFailed;
  }
  return Loom::Supervisor::unregister_offline(static_cast<int>(id), argv[1]);
}
