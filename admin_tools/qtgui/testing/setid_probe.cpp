// The desktop client's way to the product's services, as an installed
// client takes it: gives up its set-id rights as the client's start-up does,
// then asks the services for the task list and the product's statistics
// through the service API, whose privilege guard raises the rights again
// for each call. install/setid_check.sh installs it with the client's mode
// and runs it as an ordinary user.
//
//   qtgui_setid_probe <application information file>
//
// Prints the ids it runs with and what it reached; exit status 0 when both
// calls were answered, 1 when one was not, 2 for a usage error.
#include <unistd.h>

#include <cstdio>
#include <vector>

#include <QCoreApplication>

#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/startup/set_id_run.h"
#include "admin_tools/service_road/testing/app_info_file.h"

int main(int argc, char* argv[]) {
  if (!startup::dropSetIdRights()) {
    std::fprintf(stderr, "qtgui_setid_probe: cannot give up the set-id rights\n");
    return 1;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: qtgui_setid_probe <application information file>\n");
    return 2;
  }
  service_road_testing::SetAppInfoFile(argv[1]);
  QCoreApplication application(argc, argv);
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  ::getresuid(&ruid, &euid, &suid);
  ::getresgid(&rgid, &egid, &sgid);
  std::printf("uid %u/%u/%u gid %u/%u/%u\n", ruid, euid, suid, rgid, egid, sgid);
  std::vector<VigilManager::TaskPWrapper> tasks;
  const bool listed = VigilManager::getTaskList(tasks);
  std::printf("task list: %s (%zu tasks)\n", listed ? "answered" : "not answered", tasks.size());
  VigilManager::ScanStat stats;
  const bool counted = VigilManager::getProductStat(stats);
  std::printf("product statistics: %s\n", counted ? "answered" : "not answered");
  std::fflush(stdout);
  return listed && counted ? 0 : 1;
}
