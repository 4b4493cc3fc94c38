// A registered product at run time: its business-logic (BL) process, the
// task processes the BL asks for, and what the BL is told about them.
//
// Every start and stop goes through the shared task process manager, which
// answers through callbacks; a Product is a state machine driven by them and
// never waits.
//
//   state     event                      action                             next
//   Stopped   Start                      socket names, BL row, BL process,  Starting
//                                        new BL notifier, start request
//   Stopped   Stop                       done(1)                            Stopped
//   Starting, Stopping: Start or Stop    done(11, why)                      unchanged
//   Started   Start                      done(8)                            Started
//   Starting  BL started                 done(result)                       Started
//   Starting  BL start failed            stop every task process            Stopping,
//                                                                           Stopped, done(0,
//                                                                           the start's words)
//   Started   Stop                       BL Stop command, BL stop request   Stopping
//   Stopping  BL stop result             drop the BL, stop the tasks        Stopping
//   Stopping  last task stopped/none     RemoveBL, done(1)                  Stopped
//   Started   BL ended by itself         drop the BL, stop the tasks        Stopping, Stopped,
//                                                                           owner told
//   any       task ended by itself       out of the list, BL told           unchanged
//
// The BL's environment is exactly BL_CONTROL_ADDRESS=<control socket> and
// BL_ADDRESS=<service socket>, two fresh names in the sockets folder at
// every start (<folder>/bl_control<pid hex><random hex>, <folder>/bl...);
// the registered environment stays in the registry for the settings
// commands. Every task process gets BL_ADDRESS appended to what its
// requester gave. The BL row of the registry exists from a start until the
// product is Stopped again.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "common_files/exception.h"
#include "common_files/mutex.h"
#include "libnet/poll_interfaces.h"
#include "supervisor/src/supervisor/process/service_folder.h"
#include "supervisor/src/supervisor/process_manager/task_process.h"
#include "supervisor/src/supervisor/product/bl_control.h"

namespace Loom {
namespace Supervisor {

// Must be owned by a shared_ptr: the callbacks it hands to the task process
// manager keep it alive until they have run.
//
// Threads: calls from the control commands, the event loop (results) and the
// product manager. One lock guards the state, the BL process, the task list
// and the BL notifier reference; it is released before the task process
// manager, a callback, the owner or the BL notifier is called (lock order:
// product, then registry).
class Product : public std::enable_shared_from_this<Product> {
 public:
  enum State { Starting = 0, Started = 1, Stopping = 2, Stopped = 3 };

  typedef std::function<void(const TaskProcessResult&)> DoneCallback;
  typedef std::function<void(TaskProcessP, const TaskProcessResult&)> TaskProcessCallback;

  // Told when the product ended by itself: its BL ended and every task
  // process has been stopped; the result is the BL's end.
  class INotifier {
   public:
    virtual ~INotifier() = default;
    virtual void ProductFinished(const TaskProcessResult& result) = 0;
  };

  // The registry row without its id.
  struct ProductSettings {
    PathType bl_path;
    std::vector<std::wstring> cmd_line;
    std::vector<std::wstring> env;
    bool startup_enable = false;
  };

  // Tells the BL about ended task processes and sends it the Stop command.
  // Notifications not yet acknowledged are sent again, oldest first, with
  // every later one; they go only with the notifier, which a new start
  // replaces. Delivery failures are never reported upward.
  class BLNotifier : public std::enable_shared_from_this<BLNotifier> {
   public:
    struct TaskProcessType {
      TaskProcessP process;
      TaskProcessResult result;
    };

    // `control_address` names a socket in `sockets_folder`: it is reached
    // through the folder opened once, whatever the folder's path names now.
    BLNotifier(std::weak_ptr<Net::IPoller> poller, ServiceFolderP sockets_folder,
               const std::wstring& control_address);

    void TaskProcessFinished(TaskProcessP process, const TaskProcessResult& result);
    void StopProduct();

    std::shared_ptr<BLControlFacade<protocol::AsyncClient>> CreateBlClient();
    void NotifyBL(TaskProcessP process, const TaskProcessResult& result);
    void NotifyBLResult(TaskProcessP process, const TaskProcessResult& result,
                        const protocol::Error& error);

   private:
    std::weak_ptr<Net::IPoller> poller_;
    ServiceFolderP sockets_folder_;
    std::wstring control_address_;
    CommonFiles::Mutex mutex_;
    std::list<TaskProcessType> pending_ GUARDED_BY(mutex_);
    std::shared_ptr<BLControlFacade<protocol::AsyncClient>> client_ GUARDED_BY(mutex_);
  };

  // Reads the product's row (GetProduct) and keeps its startup flag; a
  // missing row fails with the registry's exception.
  Product(std::shared_ptr<IStorage> storage, std::shared_ptr<INotifier> notifier,
          std::weak_ptr<Net::IPoller> poller, ServiceFolderP sockets_folder,
          ITaskProcessManagerP manager, ProductID product_id);
  virtual ~Product();
  Product(const Product&) = delete;
  Product& operator=(const Product&) = delete;

  // `done` gets 1 when the BL started, 0 when its start failed (the product
  // is then Stopped again; with the big watchdog's words), 11 while in
  // progress (InProgressResult), 8 when already started.
  // Throws, leaving the product Stopped without a BL row, when the socket
  // names, the registry or the start request fail.
  void Start(DoneCallback done);
  // `done` gets 1 once the BL and every task process are stopped (also when
  // already Stopped), 11 while in progress.
  void Stop(DoneCallback done);
  // Starts a task process for the BL; throws the registry's exception when
  // the product has no BL row (never started). A failed start leaves it out
  // of the list.
  void StartTaskProcess(const PathType& path, const std::vector<std::wstring>& env,
                        const std::vector<std::wstring>& cmd_line, TaskProcessCallback callback);
  void StopTaskProcess(TaskProcessP process, DoneCallback done);
  // Throws CommonFiles::Exception "task process not found"; the BL process
  // is never found.
  TaskProcessP GetTaskProcessById(TaskProcessID id);
  // The task processes that are Started, in order of their start requests.
  std::vector<TaskProcessP> GetTaskProcessList();
  // The BL address of the registry's BL row; throws the registry's exception
  // when there is none.
  std::wstring GetAddress();
  void GetProductSettings(ProductSettings& settings);
  // Writes the row; the product's state and startup flag stay as they are.
  void SetProductSettings(const ProductSettings& settings);
  // One of the product's processes ended without a stop request.
  void TaskProcessFinished(TaskProcessP process, const TaskProcessResult& result);

  ProductID GetProductId() const { return product_id_; }
  State GetProductState() const;
  bool IsStartupEnable() const { return startup_enable_; }
  bool InProgress() const;

  // Continuations bound into the task process manager's callbacks.
  void StartBlResult(const TaskProcessResult& result, DoneCallback done);
  void StartProductFailed(const TaskProcessResult& start, DoneCallback done);
  void StopBlResult(const TaskProcessResult& result, DoneCallback done);
  void StopProductProcesses(DoneCallback done);
  void StopProductProcessResult(TaskProcessP process, const TaskProcessResult& result,
                                DoneCallback done);
  void TaskProcessStarted(TaskProcessP process, const TaskProcessResult& result,
                          TaskProcessCallback callback);
  void StopTaskProcessResult(TaskProcessP process, const TaskProcessResult& result,
                             DoneCallback done);
  void ProductFinished(const TaskProcessResult& result);

 private:
  typedef CommonFiles::MutexLock Guard;

  void RemoveFromList(const TaskProcessP& process) REQUIRES(mutex_);

  std::shared_ptr<IStorage> storage_;
  std::shared_ptr<INotifier> notifier_;
  ServiceFolderP sockets_folder_;  // opened once; the BL's sockets are named in it
  ITaskProcessManagerP manager_;
  mutable CommonFiles::Mutex mutex_;
  State state_ GUARDED_BY(mutex_) = Stopped;
  ProductID product_id_;
  bool startup_enable_ = false;
  std::weak_ptr<Net::IPoller> poller_;
  std::shared_ptr<BLNotifier> bl_notifier_ GUARDED_BY(mutex_);
  TaskProcessP bl_process_ GUARDED_BY(mutex_);
  std::list<TaskProcessP> task_processes_ GUARDED_BY(mutex_);
};

typedef std::shared_ptr<Product> ProductP;

// The answer to a start, stop or removal asked for while the product is
// Starting or Stopping: 11, with the words that say what to do.
TaskProcessResult InProgressResult(Product::State state);

}  // namespace Supervisor
}  // namespace Loom
