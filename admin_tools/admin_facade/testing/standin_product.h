// Tests only: the stand-in product served in-process on sockets in a
// temporary folder, found the way the desktop client finds the installed
// one (application information file, supervisor configuration, a stand-in
// supervisor that gives the business-logic address), with every command it
// receives recorded (ScriptedAnswers, first in line). Its event manager
// answers for the model's class-10 task. Its statistics task counts from a
// ledger in the folder, which a test may make incomplete (LoseACount).
#pragma once

#include <ctime>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "admin_tools/admin_facade/transp_utils.h"
#include "admin_tools/service_road/service_road.h"
#include "admin_tools/service_road/testing/app_info_file.h"
#include "bl_iface/bl_commands.h"
#include "common_files/testing/full_disk.h"
#include "common_files/testing/temp_folder.h"
#include "standins/bl_service.h"
#include "standins/desktop_tasks.h"
#include "standins/event_manager.h"
#include "standins/event_storage_service.h"
#include "standins/product_model.h"
#include "standins/quarantine_service.h"
#include "standins/scripted_answers.h"
#include "standins/standin_server.h"
#include "standins/statistics_ledger.h"
#include "standins/statistics_service.h"
#include "standins/supervisor_standin.h"

namespace admin_facade_testing {

class StandinProduct {
 public:
  // `desktop_tasks`: the installed product's task layout
  // (standins/desktop_tasks.h) in place of the preset one.
  explicit StandinProduct(bool desktop_tasks = false) : model(MakeModel(desktop_tasks)) {
    service_road_testing::LayOutRoad(folder.path());
  }
  ~StandinProduct() {
    scripted->ReleaseHolds();  // the server waits for the held requests
    service_road_testing::SetAppInfoFile("");
  }
  StandinProduct(const StandinProduct&) = delete;
  StandinProduct& operator=(const StandinProduct&) = delete;

  // The persistent identifier of the model's first task of the class.
  unsigned long long TaskOf(BLIface::Task::TaskClass::Type task_class) const {
    return Standins::FirstTaskOfClass(*model, task_class);
  }
  // Requests of `command` (protocol 0: the business-logic service's own).
  std::size_t Count(Standins::id_t protocol_id, Standins::id_t command) const {
    return scripted->Count(protocol_id, command);
  }
  std::size_t Received() const { return scripted->Received().size(); }

  // A scan the statistics could not store, as on a full disk: from then on
  // they are incomplete (the replies they count are answered with that
  // status), until they are dropped.
  void LoseACount() {
    {
      CommonFiles::testing::FullDisk full;
      try {
        ledger->RecordScan(std::time(nullptr), 0, 0, {}, {});
      } catch (const std::exception&) {
      }
    }
    if (!ledger->Incomplete()) throw std::logic_error("the count was stored");
  }

  // The next request of `command` is answered only once the client has
  // asked the product on another connection whether it still answers (the
  // business-logic service's runtime task list, Vigil::Road's probe): as a
  // product at work on it past the client's bound, however long that is.
  void AnswerAfterAProbe(Standins::id_t protocol_id, Standins::id_t command) {
    scripted->Hold(protocol_id, command,
                   Standins::ScriptedAnswers::Seen{BLIface::Commands::kInterface,
                                                   BLIface::Commands::Get_Runtime_Task_List});
  }

  static Standins::StatisticsService::Sources CountingFrom(
      std::shared_ptr<Standins::StatisticsLedger> ledger) {
    Standins::StatisticsService::Sources sources;
    sources.ledger = std::move(ledger);
    return sources;
  }

  static std::shared_ptr<Standins::ProductModel> MakeModel(bool desktop_tasks) {
    auto made = std::make_shared<Standins::ProductModel>();
    if (desktop_tasks && !made->Load(Standins::DesktopTasks()).IsOk()) throw std::logic_error("layout");
    return made;
  }

  CommonFiles::testing::TempFolder folder;
  std::shared_ptr<Standins::ProductModel> model;
  std::shared_ptr<Standins::ScriptedAnswers> scripted =
      std::make_shared<Standins::ScriptedAnswers>();
  std::shared_ptr<Standins::QuarantineService> quarantine =
      Standins::StartQuarantine(*model, folder / "store");
  std::shared_ptr<Standins::StatisticsLedger> ledger =
      std::make_shared<Standins::StatisticsLedger>(folder / "statistics.db");
  std::shared_ptr<Standins::StatisticsService> statistics =
      Standins::StartStatistics(model, CountingFrom(ledger));
  std::shared_ptr<Standins::EventStorageService> events =
      Standins::MakeEventStorageService(*model, folder / "events.db");
  std::shared_ptr<Standins::BLService> bl = std::make_shared<Standins::BLService>(model);
  std::shared_ptr<Standins::EventManagerService> event_manager =
      std::make_shared<Standins::EventManagerService>(
          TaskOf(BLIface::Task::TaskClass::EventManager));
  Standins::StandinServer server{folder / "bl",
                                 {scripted, bl, quarantine, statistics, events, event_manager}};
  Standins::SupervisorStandin supervisor{folder / "sv.sock", folder / "bl"};
};

}  // namespace admin_facade_testing
