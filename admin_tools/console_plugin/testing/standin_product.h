// Tests only: the stand-in product served in-process on a socket in a
// temporary folder, with the control tool's road pointed at it, and one run
// of halvgard-control's command line against it.
#pragma once

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "admin_tools/console_plugin/commands/run.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "admin_tools/service_road/testing/app_info_file.h"
#include "common_files/testing/temp_folder.h"
#include "standins/bl_service.h"
#include "standins/quarantine_service.h"
#include "standins/standin_server.h"
#include "standins/statistics_service.h"
#include "standins/supervisor_standin.h"

namespace console_testing {

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

class StandinProduct {
 public:
  // The road: the application information file names the supervisor's
  // configuration, which names the stand-in supervisor, which gives the
  // business-logic socket.
  StandinProduct() {
    service_road_testing::LayOutRoad(folder.path());
  }
  ~StandinProduct() { transp_utils_testing::SetAppInfoFile(""); }

  // Stops and deletes the task of `task_class`.
  void RemoveTask(BLIface::Task::TaskClass::Type task_class) {
    const unsigned long long id = TaskOf(task_class);
    BLIface::Settings::RuntimeTaskDescription run;
    if (model->Runtime(id, run).IsOk()) model->Stop(run.RuntimeTaskId.Id);
    model->Delete(id);
  }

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
      Standins::StartQuarantine(*model, folder / "store");
  std::shared_ptr<Standins::StatisticsService> statistics = Standins::StartStatistics(*model);
  // Its scans move threats into its quarantine.
  std::shared_ptr<Standins::BLService> bl = [this] {
    auto service = std::make_shared<Standins::BLService>(model);
    service->Scans().SetOutlets({quarantine->Store(), nullptr, nullptr, {}});
    return service;
  }();
  Standins::StandinServer server{folder / "bl", {bl, quarantine, statistics}};
  Standins::SupervisorStandin supervisor{folder / "sv.sock", folder / "bl"};
};

}  // namespace console_testing
