// Tests only: the stand-in product served in-process on a socket in a
// temporary folder, with the control tool's road pointed at it, and one run
// of halvgard-control's command line against it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "admin_tools/console_plugin/run.h"
#include "admin_tools/console_plugin/task_road.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"
#include "common_files/testing/temp_folder.h"
#include "standins/bl_service.h"
#include "standins/quarantine_service.h"
#include "standins/standin_server.h"
#include "standins/statistics_service.h"

namespace console_testing {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

class StandinProduct {
 public:
  StandinProduct() { task_road_testing::SetBLSocket(folder / "bl"); }
  ~StandinProduct() { task_road_testing::SetBLSocket(""); }

  unsigned long long TaskOf(BLIface::Task::TaskClass::Type task_class) const {
    return Standins::FirstTaskOfClass(*model, task_class);
  }

  // halvgard-control with `args`.
  RunResult Run(std::vector<std::string> args) {
    std::vector<const char*> argv{"halvgard-control"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    PlentyOfDisk disk;
    CaptureStd capture;
    const int status = RunControl(static_cast<int>(argv.size()), argv.data());
    return RunResult{status, capture.out(), capture.err()};
  }

  CommonFiles::testing::TempFolder folder;
  std::shared_ptr<Standins::ProductModel> model = std::make_shared<Standins::ProductModel>();
  std::shared_ptr<Standins::QuarantineService> quarantine =
      std::make_shared<Standins::QuarantineService>(TaskOf(BLIface::Task::TaskClass::Quarantine),
                                                    folder / "store");
  std::shared_ptr<Standins::StatisticsService> statistics =
      std::make_shared<Standins::StatisticsService>(TaskOf(BLIface::Task::TaskClass::Statistics));
  Standins::StandinServer server{folder / "bl",
                                 {std::make_shared<Standins::BLService>(model), quarantine,
                                  statistics}};
};

}  // namespace console_testing
