/*
 * Keeps the products of the registry in memory and drives them together: it starts those marked
 * for startup, restarts one that ended by itself, and stops them all at shutdown. Registration
 * writes the row, makes the Product from it and, if the startup flag is set, starts it; a failed
 * start takes both back. One lock guards the list and is released before a product is started or
 * stopped, because the callbacks come back into this class and take it. Once Stop has set the
 * shutdown flag, starts and new registrations or removals throw, and a product that ends is not
 * restarted.
 */
#include "supervisor/src/supervisor/product/product_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "spoor/trace.h"
#include "supervisor/src/supervisor/loggers.h"
#include "supervisor/src/supervisor/protocol/watchdog_messages.h"

namespace Loom {
namespace Supervisor {

namespace {

typedef spoor::Category<logger_product_manager> log;

const TaskProcessResult kOk(Protocol::ErrorType::Ok);

// How often Stop looks at the products again.
constexpr std::chrono::seconds kStopPollInterval{1};

// Function and line are passed in so that the exception names the method that refused, not this
// helper.
[[noreturn]] void ThrowShutdown(const char* function, int line) {
  throw CommonFiles::Exception("Shutdown is progress", function, __FILE__, line,
                               CommonFiles::bt::Capture());
}

}  // namespace

void AdaptCreateProduct(ProductP product, const TaskProcessResult& result,
                        const ProductManager::CreateCallback& callback) {
  if (callback) callback(std::move(product), result);
}

// The product owns this notifier, so the way back is a weak reference; a strong one would keep
// both alive for good. If the product is already gone, its end is dropped.
void ProductManager::ProductNotifier::ProductFinished(const TaskProcessResult& result) {
  if (ProductP product = product_.lock()) manager_->ProductFinished(product, result);
}

ProductManager::ProductManager(std::shared_ptr<IStorage> storage, ServiceFolderP sockets_folder,
                               WatchdogInClientP watchdog, std::shared_ptr<Net::IPoller> poller)
    : storage_(std::move(storage)),
      sockets_folder_(std::move(sockets_folder)),
      manager_(std::make_shared<TaskProcessManagerProxy>(this, std::move(watchdog))),
      poller_(poller) {
  // Products are only made here, one for each row; Start runs them later.
  std::vector<IStorage::ProductType> rows;
  storage_->GetProducts(rows);
  Guard guard(mutex_);
  for (const auto& row : rows) MakeProduct(row.product_id);
}

ProductManager::~ProductManager() = default;

// The caller must hold mutex_. The product's row must exist already, because the Product
// constructor reads it; if that throws, products_ is unchanged. The notifier is needed to make the
// product and so learns of it only afterwards.
ProductP ProductManager::MakeProduct(ProductID id) {
  auto notifier = std::make_shared<ProductNotifier>(this);
  auto product =
      std::make_shared<Product>(storage_, notifier, poller_, sockets_folder_, manager_, id);
  notifier->SetProduct(product);
  products_.push_back(product);
  return product;
}

// Returns a copy, so callers can call into the products without holding mutex_; the shared
// pointers keep a product alive even if it is removed meanwhile.
std::vector<ProductP> ProductManager::Products() {
  Guard guard(mutex_);
  return products_;
}

void ProductManager::Start() {
  SPOOR_TRACE(log, spoor::TraceLevel::Debug) << __PRETTY_FUNCTION__ << " starting products started";
  if (shutdown_.load()) ThrowShutdown(__PRETTY_FUNCTION__, __LINE__);
  for (const ProductP& product : Products()) {
    SPOOR_TRACE(log, spoor::TraceLevel::Debug)
        << __PRETTY_FUNCTION__ << " starting product " << product->GetProductId();
    // The results are not looked at here; each product goes on by its own callbacks after this
    // returns.
    if (product->IsStartupEnable()) product->Start([](const TaskProcessResult&) {});
  }
  SPOOR_TRACE(log, spoor::TraceLevel::Debug) << __PRETTY_FUNCTION__ << " starting products finished";
}

// Blocks until every product is Stopped, looking once per kStopPollInterval. It must not run on
// the thread that delivers the process results, or the states it waits for would never change.
void ProductManager::Stop() {
  SPOOR_TRACE(log, spoor::TraceLevel::Debug) << __PRETTY_FUNCTION__ << " stopping products started";
  {
    // Under the lock: a registration or removal under way finishes first,
    // and none begins after this.
    Guard guard(mutex_);
    shutdown_.store(true);
  }
  // Waits out starts and stops under way first: a product that is Starting would refuse Stop as
  // busy and then stay up.
  for (;;) {
    bool in_progress = false;
    for (const ProductP& product : Products())
      if (product->InProgress()) {
        SPOOR_TRACE(log, spoor::TraceLevel::Debug)
            << "product " << product->GetProductId() << " in progress";
        in_progress = true;
      }
    if (!in_progress) break;
    std::this_thread::sleep_for(kStopPollInterval);
  }
  for (const ProductP& product : Products())
    if (product->GetProductState() == Product::Started)
      product->Stop([](const TaskProcessResult&) {});
  for (;;) {
    // A fresh copy in each round, so a product whose removal has completed is no longer waited
    // for.
    const std::vector<ProductP> products = Products();
    const bool all_stopped =
        std::all_of(products.begin(), products.end(), [](const ProductP& product) {
          return product->GetProductState() == Product::Stopped;
        });
    if (all_stopped) break;
    std::this_thread::sleep_for(kStopPollInterval);
  }
  SPOOR_TRACE(log, spoor::TraceLevel::Debug) << __PRETTY_FUNCTION__ << " stopping products finished";
}

// A duplicate id and a product without the startup flag are answered at once; otherwise the
// callback waits for the outcome of the start. When this method throws, the registration has been
// undone or never made, except that a failed row removal in Unregister is only traced.
void ProductManager::CreateProduct(const IStorage::ProductType& row, CreateCallback callback) {
  SPOOR_TRACE(log, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << " product_id= " << row.product_id;
  ProductP product;
  {
    Guard guard(mutex_);
    if (shutdown_.load()) ThrowShutdown(__PRETTY_FUNCTION__, __LINE__);
    for (const ProductP& existing : products_)
      if (existing->GetProductId() == row.product_id) {
        SPOOR_TRACE(log, spoor::TraceLevel::Debug)
            << __PRETTY_FUNCTION__ << row.product_id << " already exists";
        // The callback may call this manager again, so the lock goes first.
        guard.unlock();
        if (callback)
          callback(nullptr, TaskProcessResult(Protocol::ErrorType::ProductAlreadyExists));
        return;
      }
    // The row is written before the product is made, since the Product constructor reads it; if
    // making the product fails, the row is deleted again.
    storage_->CreateProduct(row);
    try {
      product = MakeProduct(row.product_id);
    } catch (...) {
      storage_->DeleteProduct(row.product_id);
      throw;
    }
  }
  if (!product->IsStartupEnable()) {
    if (callback) callback(product, kOk);
    return;
  }
  // The new product is in the list already. Its start may complete before
  // it returns, and its callback may come back into this manager (to take
  // the product back when the start failed).
  try {
    product->Start([this, product, callback](const TaskProcessResult& result) {
      CreatedProductStarted(product, result, callback);
    });
  } catch (...) {
    Unregister(product);
    throw;
  }
}

// Looks at the file after the failure, in order: does it exist, is it a regular file, may it be
// executed. A missing file gives the text of ENOENT. A directory gets EACCES explicitly, since
// access with X_OK can succeed on one. Only when the file passes do the words of the result
// decide.
std::wstring StartFailureText(const std::wstring& program, const TaskProcessResult& result) {
  // What the program file itself says comes first: the big watchdog only
  // sees a child that ended.
  const std::string path = CommonFiles::conv::ConvertWString()(program);
  struct stat info {};
  int error = 0;
  if (::stat(path.c_str(), &info) != 0)
    error = errno;
  else if (!S_ISREG(info.st_mode))
    error = EACCES;
  else if (::access(path.c_str(), X_OK) != 0)
    error = errno;
  std::wstring why;
  if (error != 0) {
    why = L"cannot run " + program + L": " +
          CommonFiles::conv::ConvertStringW()(CommonFiles::Util::GetErrnoMsg(error));
  } else if (result.GetMessage() == kTaskStartFailed) {
    why = L"the program did not report a successful start within StartProcessTimeout";
  } else if (result.GetMessage() == kTaskStartingFailed) {
    why = L"the program ended before it reported its start";
  } else if (!result.GetMessage().empty()) {
    why = result.GetMessage();
  } else {
    why = L"the program did not start";
  }
  return why + L"; the registration is taken back";
}

void ProductManager::CreatedProductStarted(const ProductP& product,
                                           const TaskProcessResult& result,
                                           const CreateCallback& callback) {
  if (!result.Failed()) return AdaptCreateProduct(product, result, callback);
  std::wstring program;
  try {
    // Read before Unregister, which deletes the row that holds the path.
    Product::ProductSettings settings;
    product->GetProductSettings(settings);
    program = settings.bl_path;
  } catch (const std::exception&) {
    // The words then come from the big watchdog alone.
  }
  const std::wstring why = StartFailureText(program, result);
  SPOOR_TRACE(log, spoor::TraceLevel::Warning)
      << "product_id=" << product->GetProductId() << " did not start (" << result.GetReason()
      << "): " << CommonFiles::conv::ConvertWString()(why);
  Unregister(product);
  // A failed BL start arrives as Unknown from StartProductFailed and is answered as
  // ExecutionError; other reasons pass unchanged. With the message kTaskStartingFailed and a
  // runnable file, the caller gets ExecutionError and "the program ended before it reported its
  // start; the registration is taken back".
  const Protocol::ErrorType::Type reason = result.GetReason() == Protocol::ErrorType::Unknown
                                               ? Protocol::ErrorType::ExecutionError
                                               : result.GetReason();
  AdaptCreateProduct(nullptr, TaskProcessResult(reason, why), callback);
}

// Drops the product from the list first, so it is gone from memory even if the registry fails.
// That failure is only traced, as the callers already have a failed start to report; the remaining
// row makes the product again when a manager is next constructed.
void ProductManager::Unregister(const ProductP& product) {
  Guard guard(mutex_);
  products_.erase(std::remove(products_.begin(), products_.end(), product), products_.end());
  try {
    storage_->DeleteProduct(product->GetProductId());
  } catch (const std::exception& e) {
    SPOOR_TRACE(log, spoor::TraceLevel::Error)
        << "product_id=" << product->GetProductId() << " stays in the registry: " << e.what();
  }
}

// A product in progress is refused, a running one is stopped first, and a stopped one is removed
// directly.
void ProductManager::DeleteProduct(ProductP product, DoneCallback done) {
  SPOOR_TRACE(log, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << " product_id= " << product->GetProductId();
  if (shutdown_.load()) ThrowShutdown(__PRETTY_FUNCTION__, __LINE__);
  if (product->InProgress()) {
    if (done) done(InProgressResult(product->GetProductState()));
    return;
  }
  if (product->GetProductState() == Product::Started) {
    // A stop that completes at once calls StopProductResult before Stop
    // returns.
    product->Stop([this, product, done](const TaskProcessResult& result) {
      StopProductResult(product, result, done);
    });
    return;
  }
  SPOOR_TRACE(log, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << " product_id=" << product->GetProductId() << " not started";
  StopProductResult(product, kOk, done);
}

void ProductManager::StopProductResult(ProductP product, const TaskProcessResult& result,
                                       DoneCallback done) {
  {
    Guard guard(mutex_);
    // The registry comes first, unlike in Unregister: if it throws, the product stays in the list
    // and done is not called.
    storage_->DeleteProduct(product->GetProductId());
    products_.erase(std::remove(products_.begin(), products_.end(), product), products_.end());
  }
  if (done) done(result);
}

// Reached only when a BL ended by itself, not after a requested stop. The product is started again
// whatever the BL's result and its startup flag.
void ProductManager::ProductFinished(ProductP product, const TaskProcessResult&) {
  if (shutdown_.load()) return;
  SPOOR_TRACE(log, spoor::TraceLevel::Debug)
      << __PRETTY_FUNCTION__ << " restarting product product_id" << product->GetProductId();
  product->Start([](const TaskProcessResult&) {});
}

// Finds the owner by the product id the process carries and calls it after the lock is released,
// since the end of a BL can lead through ProductFinished to a new start. With the product already
// removed, the end is only traced.
void ProductManager::TaskProcessFinished(TaskProcessP process, const TaskProcessResult& result) {
  ProductP owner;
  {
    Guard guard(mutex_);
    for (const ProductP& product : products_)
      if (product->GetProductId() == process->GetProductId()) {
        owner = product;
        break;
      }
  }
  if (owner) return owner->TaskProcessFinished(process, result);
  SPOOR_TRACE(log, spoor::TraceLevel::Debug)
      << "product not found for task_process_id=" << process->GetTaskProcessId();
}

ProductP ProductManager::GetProductById(ProductID id) {
  Guard guard(mutex_);
  for (const ProductP& product : products_)
    if (product->GetProductId() == id) return product;
  CF_THROW(CommonFiles::Exception, "Product not found");
}

// The process is looked up in the task process manager, not in the products' own lists; its
// product id then leads to the product, and GetProductById throws if that one is no longer
// registered.
ProductP ProductManager::GetProductByTaskProcessId(TaskProcessID id) {
  const ProductID product_id = manager_->GetTaskProcessById(id)->GetProductId();
  return GetProductById(product_id);
}

std::vector<ProductP> ProductManager::GetProductList() { return Products(); }

}  // namespace Supervisor
}  // namespace Loom
