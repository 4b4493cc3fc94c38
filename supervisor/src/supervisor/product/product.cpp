/*
 * Runs one registered product: it starts the BL process, starts and stops the task processes asked
 * for, and tells the BL about those that end by themselves. A request changes the state under the
 * product's lock, releases the lock and calls the task process manager, whose callback then enters
 * the next step. A requested stop, a failed BL start and a BL that ended all meet in
 * StopProductProcesses; once the task list is empty the BL row is removed and the product is
 * Stopped. The notifier has a lock of its own and a list of the reports the BL has not yet
 * acknowledged.
 */
#include "supervisor/src/supervisor/product/product.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>

#include "Loom/task/env_names.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/weak_call.h"
#include "libnet/async_transport.h"
#include "libnet/address.h"
#include "libnet/limits.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"

namespace Loom {
namespace Supervisor {

namespace {

using Loom::Settings::TaskProcessState;
using Loom::Settings::TaskProcessType;
typedef spoor::Category<logger_product> product_log;
typedef spoor::Category<logger_product_notifier> notify_log;

// "NAME=value" of an environment entry.
std::wstring Entry(const char* name, const std::wstring& value) {
  // Each char of the name is widened on its own, which suits plain ASCII names. Entry("A", L"x")
  // gives L"A=x".
  return std::wstring(name, name + std::strlen(name)) + L"=" + value;
}

int Reason(const TaskProcessResult& result) { return static_cast<int>(result.GetReason()); }

const TaskProcessResult kOk(Protocol::ErrorType::Ok);

}  // namespace

// ---- BL notifier ----

Product::BLNotifier::BLNotifier(std::weak_ptr<Net::IPoller> poller, ServiceFolderP sockets_folder,
                                const std::wstring& control_address)
    : poller_(std::move(poller)),
      sockets_folder_(std::move(sockets_folder)),
      control_address_(control_address) {}

// The address is narrowed and, when the sockets folder knows a name for it, replaced by one that
// goes through the opened folder; with an empty name it is used as it is. Both callers hold
// mutex_, so two threads cannot each make a client.
std::shared_ptr<BLControlFacade<protocol::AsyncClient>> Product::BLNotifier::CreateBlClient() {
  std::string address = CommonFiles::conv::ConvertWString()(control_address_);
  const std::string name = sockets_folder_->NameOf(address);
  if (!name.empty()) address = sockets_folder_->Through(name);
  // A business logic that stops answering fails the notification after the
  // request deadline; the next end of a task process sends it again.
  auto transport = Net::CreateAsyncClientTransport(Net::Net_addr<1>(address), poller_,
                                                   static_cast<int>(Net::kRequestDeadlineSeconds));
  return std::make_shared<BLControlFacade<protocol::AsyncClient>>(transport);
}

// Queues the new record and then sends the whole queue, so that reports left from failed
// deliveries go out again ahead of it. If the report on A failed and B ends now, pending_ is [A,
// B] and both are sent. A report whose answer is still awaited counts as pending too, so the BL
// may get the same id more than once.
void Product::BLNotifier::TaskProcessFinished(TaskProcessP process,
                                              const TaskProcessResult& result) {
  try {
    std::list<TaskProcessType> pending;
    {
      CommonFiles::MutexLock guard(mutex_);
      // Added before the client is made: if CreateBlClient throws, the record is already kept for
      // the next round.
      pending_.push_back(TaskProcessType{process, result});
      if (!client_) client_ = CreateBlClient();
      // The loop below runs over a copy without the lock, because NotifyBL takes mutex_ itself and
      // an answer may shrink pending_ meanwhile.
      pending = pending_;
    }
    for (const auto& record : pending) NotifyBL(record.process, record.result);
  } catch (const std::exception&) {
    // The records stay pending; the next end of a task process sends them.
  }
}

void Product::BLNotifier::NotifyBL(TaskProcessP process, const TaskProcessResult& result) {
  SPOOR_TRACE(notify_log, spoor::TraceLevel::Debug)
      << "Sending notification for task_process_id=" << process->GetTaskProcessId();
  // Fetched again for each record, since a failed answer to an earlier one may have reset client_;
  // the record then just stays pending. The local reference keeps the client alive through the
  // call even if client_ is reset during it.
  std::shared_ptr<BLControlFacade<protocol::AsyncClient>> client;
  {
    CommonFiles::MutexLock guard(mutex_);
    client = client_;
  }
  if (!client) return;
  // The error alone does not tell which report it answers, so the process and its result travel
  // with the callback.
  auto done = CommonFiles::Util::weak_call(
      [process, result](BLNotifier& self, const protocol::Error& error) {
        self.NotifyBLResult(process, result, error);
      },
      shared_from_this());
  const TaskProcessID id = process->GetTaskProcessId();
  if (result.Failed())
    client->Events().ProcessFailed(
        Settings::ResultData(id, Settings::CommandError(result.GetReason())), done);
  else
    client->Events().ProcessFinished(Settings::TaskProcessIdData(id), done);
}

// An error drops the connection and leaves pending_ as it is. A success removes the records of
// this process, compared by pointer, so a second acknowledgement of a repeated report finds
// nothing more to remove.
void Product::BLNotifier::NotifyBLResult(TaskProcessP process, const TaskProcessResult& result,
                                         const protocol::Error& error) {
  {
    CommonFiles::MutexLock guard(mutex_);
    if (error.IsError())
      client_.reset();  // the next notification makes a new connection
    else
      pending_.remove_if([&](const TaskProcessType& record) { return record.process == process; });
  }
  SPOOR_TRACE(notify_log, spoor::TraceLevel::Debug)
      << "Sending notification for task_process_id=" << process->GetTaskProcessId() << " "
      << (error.IsError() ? "Failed" : "Success");
}

// Best effort: both answers to the command are ignored and a failure to make the client is
// swallowed. Product::Stop asks the task process manager to stop the BL afterwards in any case.
void Product::BLNotifier::StopProduct() {
  try {
    std::shared_ptr<BLControlFacade<protocol::AsyncClient>> client;
    {
      CommonFiles::MutexLock guard(mutex_);
      if (!client_) client_ = CreateBlClient();
      client = client_;
    }
    client->Commands().Stop([] {}, [](const protocol::Error&) {});
  } catch (const std::exception&) {
  }
}

// ---- Product ----

Product::Product(std::shared_ptr<IStorage> storage, std::shared_ptr<INotifier> notifier,
                 std::weak_ptr<Net::IPoller> poller, ServiceFolderP sockets_folder,
                 ITaskProcessManagerP manager, ProductID product_id)
    : storage_(std::move(storage)),
      notifier_(std::move(notifier)),
      sockets_folder_(std::move(sockets_folder)),
      manager_(std::move(manager)),
      product_id_(product_id),
      poller_(std::move(poller)) {
  // The startup flag is read only here. SetProductSettings changes the row alone, so a new flag
  // counts once a Product is made from that row again.
  IStorage::ProductType row;
  storage_->GetProduct(product_id_, row);
  startup_enable_ = row.startup_enable;
}

Product::~Product() = default;

// The answer is a snapshot: the state may have moved on as soon as the lock is released.
Product::State Product::GetProductState() const {
  Guard guard(mutex_);
  return state_;
}

bool Product::InProgress() const {
  Guard guard(mutex_);
  return state_ == Starting || state_ == Stopping;
}

// Compares pointers and does nothing when the process is not listed, so a stop result and an end
// by itself may both remove the same process, in either order.
void Product::RemoveFromList(const TaskProcessP& process) {
  task_processes_.remove(process);
}

// Under the lock it names the sockets, writes the BL row and prepares the process; with the lock
// released it asks the manager for the start. This method calls done itself only to refuse; the
// outcome of a real start reaches done through StartBlResult or StartProductFailed.
void Product::Start(DoneCallback done) {
  SPOOR_TRACE(product_log, spoor::TraceLevel::Debug) << "Starting Product " << product_id_;
  Guard guard(mutex_);
  if (state_ == Starting || state_ == Stopping) {
    const TaskProcessResult busy = InProgressResult(state_);
    // Released before done runs, because done may call back into this product and need the same
    // lock.
    guard.unlock();
    return done(busy);
  }
  if (state_ != Stopped) {
    guard.unlock();
    return done(TaskProcessResult(Protocol::ErrorType::ProductAlreadyStarted));
  }
  // Named in the folder opened at the service's start, not by its path: a
  // folder swapped for a link since has nothing made or removed behind it.
  const auto unique = [this](const char* prefix) {
    return CommonFiles::conv::ConvertStringW()(
        sockets_folder_->PathOf(sockets_folder_->ReserveName(prefix)));
  };
  // A failure up to and including AddBL goes straight to the caller with the state still Stopped.
  // The try block starts only where there is a row to take back.
  const std::wstring control_address = unique("bl_control");
  const std::wstring bl_address = unique("bl");
  storage_->AddBL(product_id_, bl_address, control_address);
  TaskProcessP bl;
  try {
    // Read anew at every start, so a path or command line written by SetProductSettings takes
    // effect here.
    IStorage::ProductType row;
    storage_->GetProduct(product_id_, row);
    const std::vector<std::wstring> env{Entry(BL_CONTROL_ADDRESS, control_address),
                                        Entry(Loom::Task::BL_ADDRESS, bl_address)};
    bl = std::make_shared<TaskProcess>(storage_, TaskProcessType::BusinessLogic, product_id_,
                                       row.bl_path, env, row.cmd_line);
    // The process, the state and the notifier are set before the request, since the result may
    // arrive before StartTaskProcess returns. Set afterwards, Starting could overwrite the Started
    // of StartBlResult.
    bl_process_ = bl;
    state_ = Starting;
    bl_notifier_ = std::make_shared<BLNotifier>(poller_, sockets_folder_, control_address);
    guard.unlock();
    auto self = shared_from_this();
    manager_->StartTaskProcess(
        bl, [self, done](const TaskProcessResult& result) { self->StartBlResult(result, done); });
  } catch (...) {
    // The address row must not outlive a start that did not happen: every
    // later start would fail on it.
    guard.lock();
    if (bl_process_ == bl) {
      bl_process_.reset();
      state_ = Stopped;
    }
    storage_->RemoveBL(product_id_);
    throw;
  }
}

void Product::StartBlResult(const TaskProcessResult& result, DoneCallback done) {
  Guard guard(mutex_);
  SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << " product_id= " << product_id_ << " task_process_id="
      << (bl_process_ ? bl_process_->GetTaskProcessId() : 0);
  if (result.Failed()) {
    SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
        << " Product " << product_id_ << " starting failed, stop all product processes";
    // Set before the lock is released, so that a Start or Stop coming in while the task processes
    // are being stopped is refused as busy.
    state_ = Stopping;
    guard.unlock();
    auto self = shared_from_this();
    // The stop answers with kOk, which is ignored; the failed start's result is carried along for
    // the caller.
    StopProductProcesses([self, done, result](const TaskProcessResult&) {
      self->StartProductFailed(result, done);
    });
    return;
  }
  SPOOR_TRACE(product_log, spoor::TraceLevel::Debug) << " Product " << product_id_ << " started";
  state_ = Started;
  guard.unlock();
  done(result);
}

// Replaces the reason by Unknown and keeps the words. ProductManager::CreatedProductStarted picks
// its text by those words and turns Unknown into ExecutionError.
void Product::StartProductFailed(const TaskProcessResult& start, DoneCallback done) {
  SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << " product_id= " << product_id_ << " stopped";
  done(TaskProcessResult(Protocol::ErrorType::Unknown, start.GetMessage()));
}

// Only Starting is tested; any other state gets the text about stopping.
TaskProcessResult InProgressResult(Product::State state) {
  return TaskProcessResult(
      Protocol::ErrorType::OperationInProgress,
      state == Product::Starting
          ? L"the application is starting: try again once it has started, or its start has "
            L"failed (within StartProcessTimeout)"
          : L"the application is stopping: try again once it has stopped");
}

void Product::Stop(DoneCallback done) {
  SPOOR_TRACE(product_log, spoor::TraceLevel::Debug) << "Stopping Product " << product_id_;
  Guard guard(mutex_);
  if (state_ == Starting || state_ == Stopping) {
    const TaskProcessResult busy = InProgressResult(state_);
    guard.unlock();
    return done(busy);
  }
  if (state_ == Stopped) {
    guard.unlock();
    return done(kOk);
  }
  // From here a second Stop is refused as busy, and TaskProcessFinished takes the BL's end as part
  // of this stop.
  state_ = Stopping;
  // Both references are copied under the lock, since the members may change once it is released.
  std::shared_ptr<BLNotifier> bl_notifier = bl_notifier_;
  TaskProcessP bl = bl_process_;
  guard.unlock();
  if (bl_notifier) bl_notifier->StopProduct();
  auto self = shared_from_this();
  try {
    manager_->StopTaskProcess(
        bl, [self, done](const TaskProcessResult& result) { self->StopBlResult(result, done); });
  } catch (const CommonFiles::Exception&) {
    // The BL ended (on the Stop command, say) before its stop was asked
    // for: it is stopped, and the stop goes on with the task processes.
    StopBlResult(kOk, std::move(done));
  }
}

// The result is only traced: even after a failed BL stop the BL is dropped and the task processes
// are stopped. The inner block ends first because StopProductProcesses takes the lock itself.
void Product::StopBlResult(const TaskProcessResult& result, DoneCallback done) {
  {
    Guard guard(mutex_);
    SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
        << __PRETTY_FUNCTION__ << "bl task_process_id = "
        << (bl_process_ ? bl_process_->GetTaskProcessId() : 0) << " stopped "
        << " result=" << Reason(result);
    bl_process_.reset();
  }
  StopProductProcesses(std::move(done));
}

// Expects the state to be Stopping already, as each path to it has set; that keeps a new start out
// until the list is empty.
void Product::StopProductProcesses(DoneCallback done) {
  SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << " product_id=" << product_id_;
  Guard guard(mutex_);
  // With nothing to stop, no result would come to finish the product, so it is finished here.
  if (task_processes_.empty()) {
    SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
        << " product_id=" << product_id_ << " no task_processes run";
    state_ = Stopped;
    storage_->RemoveBL(product_id_);
    guard.unlock();
    return done(kOk);
  }
  // A stop result may arrive, and change the list, before the loop ends.
  const std::list<TaskProcessP> processes = task_processes_;
  guard.unlock();
  auto self = shared_from_this();
  // Every request carries done; the result that finds the list empty after its own removal calls
  // it.
  for (const TaskProcessP& process : processes) {
    try {
      manager_->StopTaskProcess(process, [self, process, done](const TaskProcessResult& result) {
        self->StopProductProcessResult(process, result, done);
      });
    } catch (const CommonFiles::Exception&) {
      // It ended by itself since the copy was taken: nothing is left to
      // stop, and the product's stop must not wait for it.
      StopProductProcessResult(process, TaskProcessResult(Protocol::ErrorType::ExecutionError),
                               done);
    }
  }
}

// With three processes, the first two results leave 2 and 1 in the list and only trace what
// remains; the third leaves 0, removes the BL row, sets Stopped and calls done. The process's own
// result is not read: a failed stop takes it out of the list as well.
void Product::StopProductProcessResult(TaskProcessP process, const TaskProcessResult& result,
                                       DoneCallback done) {
  Guard guard(mutex_);
  RemoveFromList(process);
  if (task_processes_.empty()) {
    storage_->RemoveBL(product_id_);
    state_ = Stopped;
    guard.unlock();
    return done(kOk);
  }
  for (const TaskProcessP& remaining : task_processes_)
    SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
        << __PRETTY_FUNCTION__ << " task process = " << remaining->GetTaskProcessId()
        << " State=" << static_cast<int>(remaining->GetState());
}

void Product::StartTaskProcess(const PathType& path, const std::vector<std::wstring>& env,
                               const std::vector<std::wstring>& cmd_line,
                               TaskProcessCallback callback) {
  std::vector<std::wstring> environment = env;
  // GetAddress throws for a product without a BL row, at a point where no process has been made or
  // listed yet.
  environment.push_back(Entry(Loom::Task::BL_ADDRESS, GetAddress()));
  auto process = std::make_shared<TaskProcess>(storage_, TaskProcessType::Task, product_id_, path,
                                               environment, cmd_line);
  {
    Guard guard(mutex_);
    // Listed before the start request, so that a quick failure finds it to remove and a product
    // stop in the meantime includes it.
    task_processes_.push_back(process);
  }
  auto self = shared_from_this();
  manager_->StartTaskProcess(process, [self, process, callback](const TaskProcessResult& result) {
    self->TaskProcessStarted(process, result, callback);
  });
}

// The callback gets the process even when its start failed, and runs after the lock is released.
void Product::TaskProcessStarted(TaskProcessP process, const TaskProcessResult& result,
                                 TaskProcessCallback callback) {
  {
    Guard guard(mutex_);
    if (result.Failed()) RemoveFromList(process);
  }
  if (callback) callback(process, result);
}

// The process stays listed until the result arrives. Unlike in StopProductProcesses, an exception
// from the manager is passed to the caller.
void Product::StopTaskProcess(TaskProcessP process, DoneCallback done) {
  SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
      << "Stopping task_process_id " << process->GetTaskProcessId();
  auto self = shared_from_this();
  manager_->StopTaskProcess(process, [self, process, done](const TaskProcessResult& result) {
    self->StopTaskProcessResult(process, result, done);
  });
}

// Takes the process out whatever the result. The notifier is not used here: it reports only ends
// that come in through TaskProcessFinished.
void Product::StopTaskProcessResult(TaskProcessP process, const TaskProcessResult& result,
                                    DoneCallback done) {
  SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << " task_process_id = " << process->GetTaskProcessId()
      << " stopped " << " result=" << Reason(result);
  {
    Guard guard(mutex_);
    RemoveFromList(process);
  }
  if (done) done(result);
}

void Product::TaskProcessFinished(TaskProcessP process, const TaskProcessResult& result) {
  Guard guard(mutex_);
  if (process && process == bl_process_ && state_ == Stopping) {
    // Its stop is under way (Stop set Stopping and still holds the BL): the
    // stop finishes the product, which has not ended by itself.
    SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
        << "BL stopped for product " << product_id_ << " while stopping";
    return;
  }
  if (process && process == bl_process_) {
    SPOOR_TRACE(product_log, spoor::TraceLevel::Debug) << "BL stopped for product " << product_id_;
    // Set together with dropping the BL, so that no Start or Stop gets in before the task
    // processes are gone.
    state_ = Stopping;
    bl_process_.reset();
    guard.unlock();
    auto self = shared_from_this();
    // The owner is given the BL's own result, not the kOk of stopping the tasks.
    StopProductProcesses([self, result](const TaskProcessResult&) { self->ProductFinished(result); });
    return;
  }
  SPOOR_TRACE(product_log, spoor::TraceLevel::Debug)
      << "task_process=" << process->GetTaskProcessId() << " stopped, result=" << Reason(result);
  // Removed before the BL is told, so a task list asked for on that report no longer shows it.
  // Emptying the list here does not complete a product stop under way; that is left to
  // StopProductProcessResult.
  RemoveFromList(process);
  std::shared_ptr<BLNotifier> bl_notifier = bl_notifier_;
  guard.unlock();
  if (bl_notifier) bl_notifier->TaskProcessFinished(process, result);
}

void Product::ProductFinished(const TaskProcessResult& result) {
  {
    Guard guard(mutex_);
    state_ = Stopped;
  }
  // Called without the lock, because the product manager answers by calling Start on this same
  // product.
  if (notifier_) notifier_->ProductFinished(result);
}

TaskProcessP Product::GetTaskProcessById(TaskProcessID id) {
  Guard guard(mutex_);
  for (const TaskProcessP& process : task_processes_)
    if (process->GetTaskProcessId() == id) return process;
  CF_THROW(CommonFiles::Exception, "task process not found");
}

std::vector<TaskProcessP> Product::GetTaskProcessList() {
  Guard guard(mutex_);
  std::vector<TaskProcessP> started;
  // The list also holds processes whose start is still awaited, hence the test of the state.
  for (const TaskProcessP& process : task_processes_)
    if (process->GetState() == TaskProcessState::Started) started.push_back(process);
  return started;
}

// Taken from the registry at each call, since every Start writes a new address there.
std::wstring Product::GetAddress() {
  IStorage::BLType bl;
  storage_->GetBL(product_id_, bl);
  return bl.bl_address;
}

// The flag comes from the row, so after SetProductSettings it can differ from what IsStartupEnable
// returns.
void Product::GetProductSettings(ProductSettings& settings) {
  IStorage::ProductType row;
  storage_->GetProduct(product_id_, row);
  settings.bl_path = row.bl_path;
  settings.cmd_line = row.cmd_line;
  settings.env = row.env;
  settings.startup_enable = row.startup_enable;
}

// Writes all these fields at once: a caller changing one must fill in the others, for instance
// from GetProductSettings, or their empty defaults are stored. A running BL keeps its old path and
// arguments until the next Start.
void Product::SetProductSettings(const ProductSettings& settings) {
  IStorage::ProductType row;
  row.product_id = product_id_;
  row.bl_path = settings.bl_path;
  row.cmd_line = settings.cmd_line;
  row.env = settings.env;
  row.startup_enable = settings.startup_enable;
  storage_->SetProduct(row);
}

}  // namespace Supervisor
}  // namespace Loom
