// The stand-in business-logic service: the settings-manager and task-manager
// commands (interface 0) over a ProductModel. A scripted refusal makes a
// command answer with that outcome instead of acting.
#pragma once

#include <memory>

#include "standins/product_model.h"
#include "standins/scan_service.h"
#include "standins/schedule_service.h"
#include "standins/standin_server.h"

namespace Standins {

class BLService : public IService {
 public:
  explicit BLService(std::shared_ptr<ProductModel> model);

  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Command& command,
      const std::optional<BLIface::Settings::CommandError>& refusal) override;
  bool Long(const Command& command) const override { return scans_->Long(command); }

  // ScanFile and BasesRollback, served behind the same interface.
  ScanService& Scans() { return *scans_; }
  // The tasks' schedules, which this service also serves.
  ScheduleService& Schedules() { return *schedules_; }

 private:
  std::shared_ptr<ProductModel> model_;
  std::shared_ptr<ScanService> scans_ = std::make_shared<ScanService>();
  std::shared_ptr<ScheduleService> schedules_;
};

}  // namespace Standins
