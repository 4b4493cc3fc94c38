// The product manager with its real task process manager and proxy, over a
// big watchdog of the test process that answers as each test sets it.
#include "supervisor/src/supervisor/product/product_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/temp_folder.h"
#include "fabric/dblite/dblite.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "spoor/testing/recording_sink.h"
#include "spoor/trace_manager.h"
#include "supervisor/src/supervisor/process_manager/testing/fake_big_watchdog.h"
#include "supervisor/src/supervisor/process_manager/testing/results.h"

namespace Loom {
namespace Supervisor {
namespace {

using CommonFiles::testing::TempFolder;
using Protocol::ErrorType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing::FakeBigWatchdog;
using testing::Results;

// Used for effects that arrive on another thread and have no callback to wait on. It checks every
// 5 ms, up to the common test limit.
void WaitUntil(const std::function<bool()>& pred, const std::string& what) {
  CommonFiles::testing::PollUntil(pred, what, CommonFiles::testing::kTestWaitLimit,
                                  std::chrono::milliseconds(5));
}

// The fixture makes no manager in SetUp. A test first fills the registry, then calls Make, because
// the manager takes its products from the rows it finds while it is constructed. The watchdog's
// answers can be switched at any point in a test, and a null answer leaves further orders open
// until the test reports their outcome itself.
class ProductManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Recording starts before the loop thread, so records written on that thread are caught too.
    // Many checks count trace records, hence the Debug level.
    spoor::testing::RecordTraceInto(trace, spoor::TraceLevel::Debug, true);
    loop_thread = std::make_unique<Net::testing::LoopThread>(loop);
  }
  void TearDown() override {
    // The order matters. The watchdog's loop stops first, so it delivers nothing to a manager
    // being destroyed; the manager then goes while its own loop still runs; the loop is told to
    // stop before Join, which would otherwise wait for a thread that does not end.
    watchdog->StopLoop();
    products.reset();
    loop->Stop();
    loop_thread->Join();
  }

  // The id is part of the path, so id 3 gives /opt/bl3 and a start order can be matched to its
  // product. The watchdog of the test runs nothing, so the file need not exist, and the failing
  // start further down relies on its absence.
  static IStorage::ProductType Row(ProductID id, bool autostart) {
    IStorage::ProductType row;
    row.product_id = id;
    row.bl_path = L"/opt/bl" + std::to_wstring(id);
    row.startup_enable = autostart;
    return row;
  }
  void Make() {
    products = std::make_unique<ProductManager>(
        storage, sockets, watchdog->Client(), loop);
  }
  void AnswerEverything() {
    watchdog->AnswerStarts(FakeBigWatchdog::Always(ErrorType::Ok));
    watchdog->AnswerStops(FakeBigWatchdog::Always(ErrorType::Ok));
  }
  // The product is looked up once, which throws for an unknown id, and is then held, so the
  // polling does not depend on it staying in the manager's list.
  void WaitForState(ProductID id, Product::State state) {
    ProductP product = products->GetProductById(id);
    WaitUntil([&] { return product->GetProductState() == state; },
              "product " + std::to_string(id) + " in state " + std::to_string(state));
  }
  // The task process id of the BL started by the n-th start order.
  TaskProcessID BLOfOrder(std::size_t n) {
    // n counts from zero, so n = 1 waits for two orders. The wait counts starts and stops alike
    // while the index below counts starts alone: use this only where the first n + 1 orders are
    // all starts, otherwise at() may throw.
    watchdog->WaitForOrders(n + 1);
    std::vector<Settings::WatchdogStartTaskData> starts = watchdog->StartOrders();
    return starts.at(n).taskProcessId;
  }
  // Counts lines that contain the text, over the whole test so far. The count is not reset when a
  // test makes a second manager.
  std::size_t Traced(const std::string& text) {
    std::size_t n = 0;
    for (const auto& line : trace->Lines()) n += line.find(text) != std::string::npos;
    return n;
  }
  // Asks the registry, not the manager, so a row left behind by a product that was dropped from
  // the list still counts.
  std::size_t ProductRows() {
    std::vector<IStorage::ProductType> rows;
    storage->GetProducts(rows);
    return rows.size();
  }
  static std::vector<ProductID> Ids(const std::vector<ProductP>& list) {
    std::vector<ProductID> ids;
    for (const auto& p : list) ids.push_back(p->GetProductId());
    return ids;
  }

  std::shared_ptr<spoor::testing::RecordLog> trace = std::make_shared<spoor::testing::RecordLog>();
  // Members are built in this order and destroyed in reverse: the folder has to exist before the
  // registry file in it is opened, and it outlives the registry. Results stands before the manager
  // because callbacks held by the manager write to it.
  TempFolder dir;
  ServiceFolderP sockets =
      std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(dir.path()));
  std::shared_ptr<IStorage> storage = std::make_shared<Storage>(dir / "registry.db", sockets);
  std::unique_ptr<FakeBigWatchdog> watchdog = std::make_unique<FakeBigWatchdog>();
  std::shared_ptr<Net::Manager> loop = std::make_shared<Net::Manager>();
  std::unique_ptr<Net::testing::LoopThread> loop_thread;
  Results results;
  std::unique_ptr<ProductManager> products;
};

TEST_F(ProductManagerTest, RegisteredRowsBecomeStoppedProductsAndOnlyAutostartOnesStart) {
  storage->CreateProduct(Row(3, true));
  storage->CreateProduct(Row(1, false));
  storage->CreateProduct(Row(2, true));
  Make();
  std::vector<IStorage::ProductType> rows;
  storage->GetProducts(rows);
  // The rows were stored as 3, 1, 2. The expected order is read back from the registry instead of
  // being assumed to be either the insertion order or the order of ids.
  std::vector<ProductID> registry_order;
  for (const auto& row : rows) registry_order.push_back(row.product_id);
  EXPECT_EQ(registry_order, Ids(products->GetProductList()));
  for (const ProductP& product : products->GetProductList())
    EXPECT_EQ(Product::Stopped, product->GetProductState());
  // Construction alone must order nothing; starting is left to Start.
  EXPECT_THAT(watchdog->Orders(), IsEmpty());

  AnswerEverything();
  products->Start();
  WaitForState(3, Product::Started);
  WaitForState(2, Product::Started);
  EXPECT_EQ(Product::Stopped, products->GetProductById(1)->GetProductState());
  std::vector<std::wstring> paths;
  for (const auto& order : watchdog->StartOrders()) paths.push_back(order.path);
  // Compared without order, so the test does not tie Start to a sequence of its two orders.
  EXPECT_THAT(paths, ::testing::UnorderedElementsAre(L"/opt/bl3", L"/opt/bl2"));
  // The trailing space keeps the "starting products finished" record out of this count. There are
  // three records for three products, although just two start orders went out.
  EXPECT_EQ(3u, Traced(" starting product "));
  EXPECT_EQ(1u, Traced(" starting products finished"));
  try {
    products->GetProductById(9);
    FAIL() << "found";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ("Product not found", e.Description());
  }
}

// A registry row damaged on disk costs that product only: the supervisor
// comes up with the others and starts those with autostart.
TEST_F(ProductManagerTest, ADamagedRegistryRowLeavesOutItsProductOnly) {
  storage->CreateProduct(Row(1, true));
  storage->CreateProduct(Row(2, true));
  storage->CreateProduct(Row(3, true));
  {
    // The damage is done through a second connection, and the block closes it before the manager
    // reads the rows.
    fabric::dblite::connection<char> file(dir / "registry.db", fabric::dblite::off);
    // Only bl_params is overwritten. The id stays readable, which lets the trace record name
    // product_id=2.
    file.execute("update product_config set bl_params=x'0102' where product_id=2;");
  }
  Make();
  EXPECT_EQ((std::vector<ProductID>{1, 3}), Ids(products->GetProductList()));
  EXPECT_EQ(1u, Traced("row 2 of product_config left out: product_id=2: bl_params: "));

  AnswerEverything();
  products->Start();
  WaitForState(1, Product::Started);
  WaitForState(3, Product::Started);
  // Row 2 had the startup flag as well, so a third order here would mean that the damaged row had
  // got through.
  EXPECT_EQ(2u, watchdog->StartOrders().size());
}

TEST_F(ProductManagerTest, CreateProductAnswersWithTheProductAndItsStart) {
  storage->CreateProduct(Row(1, false));
  Make();
  // Each answer becomes one line of name, product id or "none", and the numeric reason: "manual 2
  // 1" is product 2 with reason 1.
  const auto callback = [this](const std::string& name) {
    return [this, name](ProductP product, const TaskProcessResult& result) {
      results.Add(name + (product ? " " + std::to_string(product->GetProductId()) : " none") + " " +
                  std::to_string(static_cast<int>(result.GetReason())));
    };
  };
  products->CreateProduct(Row(1, true), callback("existing"));
  products->CreateProduct(Row(2, false), callback("manual"));
  // Read without waiting: neither the taken id nor the row without the startup flag needs a BL
  // start, so both callbacks have run by the time CreateProduct returns.
  EXPECT_THAT(results.Lines(), ElementsAre("existing none 6", "manual 2 1"));
  EXPECT_EQ(2u, ProductRows());
  EXPECT_EQ(Product::Stopped, products->GetProductById(2)->GetProductState());
  EXPECT_FALSE(products->GetProductById(1)->IsStartupEnable());  // the row was left alone

  watchdog->AnswerStarts(FakeBigWatchdog::Always(ErrorType::Ok));
  products->CreateProduct(Row(3, true), callback("auto"));
  // Wait before the watchdog's answer is changed. If it changed while product 3's start was still
  // under way, that start could get the failure meant for product 4.
  results.WaitFor(3);
  watchdog->AnswerStarts(FakeBigWatchdog::Always(ErrorType::ExecutionError));
  products->CreateProduct(Row(4, true), callback("failing"));
  // A failed first start takes the registration back: nobody saw the
  // program run, and it would be started as root at every later start.
  EXPECT_THAT(results.WaitFor(4),
              ElementsAre("existing none 6", "manual 2 1", "auto 3 1", "failing none 2"));
  EXPECT_EQ(Product::Started, products->GetProductById(3)->GetProductState());
  EXPECT_THROW(products->GetProductById(4), CommonFiles::Exception);
  EXPECT_EQ(std::vector<ProductID>({1, 2, 3}), Ids(products->GetProductList()));
  EXPECT_EQ(3u, ProductRows());
  // The trace shows the product's own start reason, 0, while the callback above got 2: a start
  // that gives no reason is passed on as 2.
  EXPECT_EQ(1u, Traced("product_id=4 did not start (0): cannot run /opt/bl4: No such file or "
                       "directory; the registration is taken back"));
}

// What a registration whose start failed says: the program file first (the
// big watchdog sees only a child that ended), then the watchdog's outcome
// in plain words.
TEST(StartFailureTextTest, SaysWhatHappened) {
  CommonFiles::testing::TempFolder folder;
  const std::string runnable = folder / "runnable", plain = folder / "plain";
  std::ofstream(runnable) << "#!/bin/sh\n";
  std::ofstream(plain) << "data";
  ::chmod(runnable.c_str(), 0755);
  ::chmod(plain.c_str(), 0644);
  const CommonFiles::conv::ConvertStringW widen;
  const std::wstring taken_back = L"; the registration is taken back";
  // The first two cases fail on the file itself, so the watchdog's words do not matter; the folder
  // is refused although its permission bits may allow execution. The others use a file that can be
  // run, so the watchdog's text decides: "Task start failed" and "Task starting failed" differ by
  // one syllable but mean a timeout and an early end, an unknown text is passed on as it is, and
  // an empty one gets a default.
  const struct {
    std::string program;
    std::wstring watchdog;
    std::wstring text;
  } cases[] = {
      {folder / "missing", L"Task starting failed",
       L"cannot run " + widen(folder / "missing") + L": No such file or directory"},
      {folder.path(), L"", L"cannot run " + widen(folder.path()) + L": Permission denied"},
      {runnable, L"Task start failed",
       L"the program did not report a successful start within StartProcessTimeout"},
      {runnable, L"Task starting failed", L"the program ended before it reported its start"},
      {runnable, L"something else", L"something else"},
      {runnable, L"", L"the program did not start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(StartFailureText(widen(c.program),
                               TaskProcessResult(ErrorType::Unknown, c.watchdog)),
              c.text + taken_back);
  }
  // Not executable, for anyone but root.
  if (::geteuid() != 0) {
    EXPECT_EQ(StartFailureText(widen(plain), TaskProcessResult(ErrorType::Unknown)),
              L"cannot run " + widen(plain) + L": Permission denied" + taken_back);
  }
}

TEST_F(ProductManagerTest, DeleteProductStopsAStartedProductAndRefusesOneInProgress) {
  storage->CreateProduct(Row(1, true));
  storage->CreateProduct(Row(2, false));
  storage->CreateProduct(Row(3, true));
  Make();
  AnswerEverything();
  products->Start();
  WaitForState(1, Product::Started);
  WaitForState(3, Product::Started);

  // Product 3 stops again and stays Stopping: the watchdog holds its stops.
  watchdog->AnswerStops(nullptr);
  ProductP three = products->GetProductById(3);
  three->Stop(results.Callback("stop 3"));
  // Two starts and this stop make three orders, so the last one is product 3's. The line reads
  // "stop " followed by the task process id.
  const std::string held_stop = watchdog->WaitForOrders(3).back();
  ASSERT_EQ(0u, held_stop.rfind("stop ", 0));
  products->DeleteProduct(three, results.Callback("delete 3"));
  EXPECT_THAT(results.Lines(), ElementsAre("delete 3 11"));

  // This serves the stops ordered from here on. Product 3's earlier stop stays open until it is
  // reported at the end.
  watchdog->AnswerStops(FakeBigWatchdog::Always(ErrorType::Ok));
  products->DeleteProduct(products->GetProductById(1), results.Callback("delete 1"));
  products->DeleteProduct(products->GetProductById(2), results.Callback("delete 2"));
  results.WaitFor(3);
  // Compared without order: product 2 is not running and needs no answer from the watchdog, while
  // product 1's deletion has to wait for one.
  EXPECT_THAT(results.Lines(), ::testing::UnorderedElementsAre("delete 3 11", "delete 2 1", "delete 1 1"));
  EXPECT_EQ(std::vector<ProductID>({3}), Ids(products->GetProductList()));
  EXPECT_EQ(1u, ProductRows());
  EXPECT_EQ(1u, Traced(" product_id=2 not started"));
  // Product 1's BL was told and stopped.
  std::size_t stops = 0;
  // rfind with position 0 tests for a prefix. The two stops are product 3's held one and product
  // 1's.
  for (const auto& order : watchdog->Orders()) stops += order.rfind("stop ", 0) == 0;
  EXPECT_EQ(2u, stops);

  // Product 3's held stop finishes.
  FakeBigWatchdog::Report(
      TaskProcessFinished(std::stoll(held_stop.substr(5)), TaskProcessResult(ErrorType::Ok)));
  WaitForState(3, Product::Stopped);
}

TEST_F(ProductManagerTest, ABLThatEndsByItselfIsRestartedEveryTime) {
  storage->CreateProduct(Row(1415, true));
  Make();
  AnswerEverything();
  products->Start();
  // Started once and ended twice: runs 0 and 1 are reported as ended, run 2 is left running. That
  // makes three start orders and two restart records.
  for (std::size_t run = 0; run < 3; ++run) {
    const TaskProcessID bl = BLOfOrder(run);
    // The order goes out before the product is Started. An end reported in between would count as
    // a failed start, which is not restarted.
    WaitForState(1415, Product::Started);
    if (run == 2) break;
    FakeBigWatchdog::Report(TaskProcessFinished(bl, TaskProcessResult(ErrorType::ExecutionError)));
  }
  EXPECT_EQ(2u, Traced(" restarting product product_id1415"));
  EXPECT_THAT(watchdog->Orders(), SizeIs(3));

  // The end of a process whose product is gone is only traced.
  auto stray = std::make_shared<TaskProcess>(storage, Loom::Settings::TaskProcessType::Task, 77,
                                             L"/opt/stray", std::vector<std::wstring>{},
                                             std::vector<std::wstring>{});
  products->TaskProcessFinished(stray, TaskProcessResult(ErrorType::Ok));
  EXPECT_EQ(1u, Traced("product not found for task_process_id=" +
                       std::to_string(stray->GetTaskProcessId())));
}

TEST_F(ProductManagerTest, TaskProcessesAreFoundThroughTheirProduct) {
  storage->CreateProduct(Row(5, true));
  Make();
  AnswerEverything();
  products->Start();
  WaitForState(5, Product::Started);
  ProductP product = products->GetProductById(5);
  TaskProcessP task;
  product->StartTaskProcess(L"/opt/task", {}, {}, [&](TaskProcessP p, const TaskProcessResult& r) {
    task = p;
    results.Add("task " + std::to_string(static_cast<int>(r.GetReason())));
  });
  // The callback sets `task` before it adds its line, so `task` can be read once the line is
  // there.
  results.WaitFor(1);
  EXPECT_EQ(product, products->GetProductByTaskProcessId(task->GetTaskProcessId()));
  EXPECT_THROW(products->GetProductByTaskProcessId(task->GetTaskProcessId() + 100),
               CommonFiles::Exception);
  // Stop blocks until the products are Stopped, and the results it needs come on the loop thread.
  // Called on that thread, it would wait for itself.
  products->Stop();
  EXPECT_EQ(Product::Stopped, product->GetProductState());
  EXPECT_THAT(product->GetTaskProcessList(), IsEmpty());
}

TEST_F(ProductManagerTest, StopWaitsForProductsInProgressAndEndsEveryChange) {
  // No products: at once.
  Make();
  products->Stop();
  EXPECT_EQ(1u, Traced(" stopping products started"));
  EXPECT_EQ(1u, Traced(" stopping products finished"));
  // A stopped manager cannot be used again, and rows added later need a new one anyway to become
  // products.
  products.reset();

  storage->CreateProduct(Row(1, true));
  storage->CreateProduct(Row(2, true));
  Make();
  watchdog->AnswerStops(FakeBigWatchdog::Always(ErrorType::Ok));
  watchdog->AnswerStarts(FakeBigWatchdog::Always(ErrorType::Ok));
  // The products are started one by one and not by the manager's Start, so that one can be Started
  // while the other is held in Starting.
  products->GetProductById(2)->Start(results.Callback("start 2"));
  WaitForState(2, Product::Started);
  watchdog->AnswerStarts(nullptr);
  products->GetProductById(1)->Start(results.Callback("start 1"));
  const TaskProcessID starting = BLOfOrder(1);
  // Stop needs a thread of its own: it returns only after product 1's start has been answered, and
  // that answer is reported from here.
  std::thread stopper([&] { products->Stop(); });
  // Without this wait the start could be answered before Stop looked at the products, and the case
  // of a product in progress would not be met.
  WaitUntil([&] { return Traced("product 1 in progress") >= 1; }, "an in-progress record");
  FakeBigWatchdog::Report(TaskProcessStarted(starting, TaskProcessResult(ErrorType::Ok)));
  stopper.join();
  EXPECT_EQ(Product::Stopped, products->GetProductById(1)->GetProductState());
  EXPECT_EQ(Product::Stopped, products->GetProductById(2)->GetProductState());
  EXPECT_EQ(2u, Traced(" stopping products finished"));

  // Shutting down for good: nothing restarts, nothing is registered or deleted.
  const std::size_t orders = watchdog->Orders().size();
  ProductP one = products->GetProductById(1);
  products->ProductFinished(one, TaskProcessResult(ErrorType::ExecutionError));
  // The null callbacks are not reached, since each call throws first.
  const std::vector<std::function<void()>> refused = {
      [&] { products->Start(); },
      [&] { products->CreateProduct(Row(3, false), nullptr); },
      [&] { products->DeleteProduct(one, nullptr); },
  };
  for (const auto& call : refused) {
    try {
      call();
      // ADD_FAILURE does not leave the test, so the remaining calls are still tried.
      ADD_FAILURE() << "not refused";
    } catch (const CommonFiles::Exception& e) {
      EXPECT_STREQ("Shutdown is progress", e.Description());
    }
  }
  EXPECT_EQ(orders, watchdog->Orders().size());
  EXPECT_EQ(0u, Traced("restarting product"));
  // Neither row 3 was added nor row 1 deleted.
  EXPECT_EQ(2u, ProductRows());
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
