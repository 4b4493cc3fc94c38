// Tests only: the stand-in product with the services the task commands meet
// (business-logic service, event manager, statistics task), a script of
// answers in front of them, the control tool's road pointed at it, and runs
// of halvgard-control's command line in process. Standard output is taken at
// its descriptor, where the progress bar writes beside std::cout.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "admin_tools/console_plugin/commands/run.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "admin_tools/console_plugin/testing/standin_product.h"
#include "admin_tools/service_road/testing/app_info_file.h"
#include "common_files/testing/temp_folder.h"
#include "standins/bl_service.h"
#include "standins/event_manager.h"
#include "standins/quarantine_service.h"
#include "standins/scripted_answers.h"
#include "standins/standin_server.h"
#include "standins/statistics_service.h"
#include "standins/supervisor_standin.h"

namespace console_testing {

// Standard output (descriptor 1, so std::cout and stdio alike, in their
// order) into a file, standard error (std::cerr) into a string.
class CaptureOutput {
 public:
  explicit CaptureOutput(std::string file) : file_(std::move(file)) {
    std::fflush(stdout);
    std::cout.flush();
    saved_ = ::dup(1);
    const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 1);
    ::close(fd);
    err_ = std::cerr.rdbuf(err_text_.rdbuf());
  }
  ~CaptureOutput() { Restore(); }
  CaptureOutput(const CaptureOutput&) = delete;
  CaptureOutput& operator=(const CaptureOutput&) = delete;

  // Puts the streams back and returns what went to standard output.
  std::string Finish() {
    Restore();
    std::ifstream in(file_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string err() const { return err_text_.str(); }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
    std::cerr.rdbuf(err_);
  }

  std::string file_;
  int saved_ = -1;
  std::ostringstream err_text_;
  std::streambuf* err_ = nullptr;
};

class TaskProduct {
 public:
  TaskProduct() {
    ::mkdir((folder / "var").c_str(), 0755);
    service_road_testing::LayOutRoad(folder.path(), folder / "var");
  }
  ~TaskProduct() {
    transp_utils_testing::SetAppInfoFile("");
    progress_bar_testing::SetIsatty(nullptr);
  }

  // The progress bar takes the captured standard output for a terminal
  // (true: frames drawn in place) or for the file it is (false, the default).
  void StdoutIsTerminal(bool terminal) {
    progress_bar_testing::IsattyFunction isatty = nullptr;
    if (terminal) isatty = [](int) { return 1; };
    progress_bar_testing::SetIsatty(isatty);
  }

  unsigned long long TaskOf(BLIface::Task::TaskClass::Type task_class) const {
    return Standins::FirstTaskOfClass(*model, task_class);
  }

  // halvgard-control with `args`.
  RunResult Run(std::vector<std::string> args) {
    std::vector<const char*> argv{"halvgard-control"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    PlentyOfDisk disk;
    CaptureOutput capture(folder / "stdout");
    const int status = RunControl(static_cast<int>(argv.size()), argv.data());
    std::string out = capture.Finish();
    return RunResult{status, out, capture.err()};
  }

  CommonFiles::testing::TempFolder folder;
  std::shared_ptr<Standins::ProductModel> model = std::make_shared<Standins::ProductModel>();
  std::shared_ptr<Standins::ScriptedAnswers> scripted = std::make_shared<Standins::ScriptedAnswers>();
  std::shared_ptr<Standins::EventManagerService> events = Standins::StartEventManager(*model);
  std::shared_ptr<Standins::StatisticsService> statistics = Standins::StartStatistics(*model);
  Standins::StandinServer server{folder / "bl",
                                 {scripted, std::make_shared<Standins::BLService>(model), events,
                                  statistics}};
  Standins::SupervisorStandin supervisor{folder / "sv.sock", folder / "bl"};
};

}  // namespace console_testing
