// The stand-in product as one whole: its model and every service behind its
// business-logic socket, over one data folder (data_folder.h), as
// halvgard-standin-product runs it and as tests may run it in process.
//
// Behind the one socket: the business-logic service (settings and task
// managers, schedules, scans on request, bases rollback), the product
// operations (settings export and import), and the tasks that run from the
// start: the event manager (class 10), the quarantine (258), the statistics
// (262) and the event storage (259). The product information gives the
// date of the first start as the installation date (kept in the folder).
// Every task's run is worked in time (task_runner.h); every run that ends
// and every scan on request is counted by the statistics ledger, and what
// either finds is raised as events into the event log and to the
// subscribers (event_outlet.h). What the product keeps lives in the data
// folder and is there again at the next start. A new service goes into
// Services().
#pragma once

#include <memory>
#include <vector>

#include "standins/bl_service.h"
#include "standins/data_folder.h"
#include "standins/event_manager.h"
#include "standins/event_outlet.h"
#include "standins/event_storage_service.h"
#include "standins/product_model.h"
#include "standins/product_operations.h"
#include "standins/product_trace.h"
#include "standins/quarantine_service.h"
#include "standins/quarantine_store.h"
#include "standins/standin_server.h"
#include "standins/statistics_ledger.h"
#include "standins/statistics_service.h"
#include "standins/task_runner.h"

namespace Standins {

struct ProductOptions {
  std::shared_ptr<DataFolder> data;  // required
  Delivery delivery;                 // what each new subscriber gets first (nothing)
  Pace pace = Pace::PerSecond(20);
  // Objects a scan on request (scan-file) takes a second; flat out by
  // default.
  Pace scan_pace;
  // At the first start: the installed product's task layout (desktop_tasks.h)
  // in place of the preset one. With it, on-access protection (task 8) is
  // started at every start, as the installed product's is.
  bool desktop_tasks = false;
};

class Product {
 public:
  // Reads the data folder (the settings kept there, or the preset ones
  // written there at the first start), opens its event log, quarantine and
  // statistics, and starts the tasks that run from the start. Throws
  // std::runtime_error (or the database's errors) when a file of the folder
  // cannot be read or is not the product's.
  explicit Product(ProductOptions options);
  // Closes the runner.
  ~Product();
  Product(const Product&) = delete;
  Product& operator=(const Product&) = delete;

  // Every service, in the order they are asked.
  std::vector<std::shared_ptr<IService>> Services() const;

  // Ends every run's worker, and lets the scans on request under way go
  // flat out; the runs stay as the model holds them. Call before the
  // services go (a server serving them has stopped first).
  void Close();

  const std::shared_ptr<DataFolder>& Data() const { return data_; }
  const std::shared_ptr<ProductModel>& Model() const { return model_; }
  const std::shared_ptr<BLService>& Bl() const { return bl_; }
  const std::shared_ptr<EventManagerService>& Events() const { return events_; }
  const std::shared_ptr<EventStorageService>& EventLog() const { return event_log_; }
  const std::shared_ptr<QuarantineService>& Quarantine() const { return quarantine_; }
  const std::shared_ptr<StatisticsService>& Statistics() const { return statistics_; }
  const std::shared_ptr<StatisticsLedger>& Ledger() const { return ledger_; }
  const std::shared_ptr<TaskRunner>& Runner() const { return runner_; }
  const std::shared_ptr<const ProductTrace>& Trace() const { return trace_; }

 private:
  // Tells, in the trace and in the event log, of every scan on request that
  // began before the last stop and was never counted.
  void TellCutScans();

  std::shared_ptr<DataFolder> data_;
  std::shared_ptr<ProductModel> model_;
  std::shared_ptr<const ProductTrace> trace_;
  std::shared_ptr<StatisticsLedger> ledger_;
  std::shared_ptr<QuarantineStore> store_;
  std::shared_ptr<EventManagerService> events_;
  std::shared_ptr<EventStorageService> event_log_;
  std::shared_ptr<const EventOutlet> outlet_;
  std::shared_ptr<QuarantineService> quarantine_;
  std::shared_ptr<StatisticsService> statistics_;
  std::shared_ptr<BLService> bl_;
  std::shared_ptr<ProductOperationsService> operations_;
  std::shared_ptr<TaskRunner> runner_;
};

}  // namespace Standins
