// The run-time objects of every registered product in the main supervisor:
// one Product per registry row, made when the supervisor starts; products
// with the startup flag are started by Start; products are registered and
// unregistered for the control commands; a process that ended without a
// stop request goes to the product that owns it; a product whose BL ended by
// itself is restarted at once, every time, until Stop.
//
// Stop moves the manager to shutting down for good: Start, CreateProduct and
// DeleteProduct then throw CommonFiles::Exception "Shutdown is progress", and
// nothing is restarted, while the lookups and the products' own callbacks go
// on working.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common_files/exception.h"
#include "common_files/mutex.h"
#include "libnet/poll_interfaces.h"
#include "supervisor/src/supervisor/process_manager/task_process_manager_proxy.h"
#include "supervisor/src/supervisor/product/product.h"

namespace Loom {
namespace Supervisor {

// Threads: control commands, the event loop (ended processes, results) and
// the shutdown thread (Stop). The lock guards the list; no product and no
// callback is called with it held (lock order: manager, then registry).
class ProductManager : public ITaskProcessManager::INotifier {
 public:
  typedef std::function<void(ProductP, const TaskProcessResult&)> CreateCallback;
  typedef std::function<void(const TaskProcessResult&)> DoneCallback;

  // One product's owner notifier: the end of its BL goes to the manager.
  // It holds its product weakly, so a deleted product can be freed.
  class ProductNotifier : public Product::INotifier {
   public:
    explicit ProductNotifier(ProductManager* manager) : manager_(manager) {}
    void SetProduct(const ProductP& product) { product_ = product; }
    void ProductFinished(const TaskProcessResult& result) override;

   private:
    ProductManager* manager_;
    std::weak_ptr<Product> product_;
  };

  // Makes the task process manager proxy over `watchdog` (with this manager
  // as its notifier) and one Stopped product per registry row, in the
  // registry's order. A registry failure fails the construction.
  ProductManager(std::shared_ptr<IStorage> storage, ServiceFolderP sockets_folder,
                 WatchdogInClientP watchdog, std::shared_ptr<Net::IPoller> poller);
  ~ProductManager() override;
  ProductManager(const ProductManager&) = delete;
  ProductManager& operator=(const ProductManager&) = delete;

  // Starts every product whose startup flag is set; a failed start is not
  // retried.
  void Start();
  // Waits for products in progress, stops the started ones and returns once
  // every product is Stopped, checking once a second, without a time limit:
  // the results must come on another thread (the event loop).
  void Stop();
  // Registers `row`: the callback gets an empty product and 6 when the id is
  // taken; else the new product and 1 at once without the startup flag, or
  // with it the BL start's result. A start that fails takes the registration
  // back (row and product), and the callback gets an empty product and the
  // start's reason (2 when it gave none) with StartFailureText: a program
  // registered but never seen running would be started as root at every
  // start of the service.
  // Registry errors are thrown, the registration taken back.
  void CreateProduct(const IStorage::ProductType& row, CreateCallback callback);
  // Unregisters `product`: 11 while it is in progress (nothing changes;
  // InProgressResult's words);
  // otherwise stops it when started, then deletes its row, drops it and
  // gives the stop's result (1).
  void DeleteProduct(ProductP product, DoneCallback done);
  // Throw CommonFiles::Exception "Product not found"; the second also passes
  // on the task process manager's error for an id that is not started.
  ProductP GetProductById(ProductID id);
  ProductP GetProductByTaskProcessId(TaskProcessID id);
  std::vector<ProductP> GetProductList();

  void TaskProcessFinished(TaskProcessP process, const TaskProcessResult& result) override;
  // The product ended by itself: restarted unless shutting down.
  void ProductFinished(ProductP product, const TaskProcessResult& result);
  void StopProductResult(ProductP product, const TaskProcessResult& result, DoneCallback done);

  const ITaskProcessManagerP& GetTaskProcessManager() const { return manager_; }

 private:
  typedef CommonFiles::MutexLock Guard;

  // Makes the product of a registry row and appends it.
  ProductP MakeProduct(ProductID id) REQUIRES(mutex_);
  // A copy of the list.
  std::vector<ProductP> Products() EXCLUDES(mutex_);
  // Takes back the registration of a product whose first start failed.
  void Unregister(const ProductP& product) EXCLUDES(mutex_);
  void CreatedProductStarted(const ProductP& product, const TaskProcessResult& result,
                             const CreateCallback& callback) EXCLUDES(mutex_);

  std::shared_ptr<IStorage> storage_;
  ServiceFolderP sockets_folder_;
  ITaskProcessManagerP manager_;
  std::atomic<bool> shutdown_{false};
  std::weak_ptr<Net::IPoller> poller_;
  CommonFiles::Mutex mutex_;
  std::vector<ProductP> products_ GUARDED_BY(mutex_);
};

// What a registration whose first start failed says: a program file that
// cannot be run (missing, no right, not a regular file) by its path and the
// system's words; else the big watchdog's outcome in plain words; always
// followed by "; the registration is taken back".
std::wstring StartFailureText(const std::wstring& program, const TaskProcessResult& result);

// Turns a product's start completion into CreateProduct's callback.
void AdaptCreateProduct(ProductP product, const TaskProcessResult& result,
                        const ProductManager::CreateCallback& callback);

}  // namespace Supervisor
}  // namespace Loom
