// A product against a stand-in task process manager (answers when the test
// says) and a stand-in BL control socket served in the test process.
#include "supervisor/src/supervisor/product/product.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <thread>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/loop_helpers.h"
#include "spoor/testing/recording_sink.h"
#include "spoor/trace_manager.h"
#include "supervisor/src/supervisor/process_manager/testing/results.h"
#include "supervisor/src/supervisor/product/testing/fake_bl_control.h"
#include "supervisor/src/supervisor/product/testing/fake_task_process_manager.h"

namespace Loom {
namespace Supervisor {
namespace {

using CommonFiles::testing::TempFolder;
using Loom::Settings::TaskProcessState;
using Loom::Settings::TaskProcessType;
using Protocol::ErrorType;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing::FakeBLControl;
using testing::FakeTaskProcessManager;
using testing::Results;

std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

// Writes the owner's notice into the same list as the callbacks. A test can then check its place
// among them, and that a requested stop produces no "finished" line.
class Owner : public Product::INotifier {
 public:
  explicit Owner(Results& results) : results_(results) {}
  void ProductFinished(const TaskProcessResult& result) override {
    results_.Add("finished " + std::to_string(static_cast<int>(result.GetReason())));
  }

 private:
  Results& results_;
};

// The registry refuses new task processes on request.
class FlakyStorage : public Storage {
 public:
  using Storage::Storage;
  // Throws before the base class is reached, so a refused call leaves no row behind.
  TaskProcessID AddTaskProcess(ProductID product_id, const PathType& path,
                               Loom::Settings::TaskProcessType::Type type) override {
    if (fail_add) throw CommonFiles::Exception("registry refused");
    return Storage::AddTaskProcess(product_id, path, type);
  }
  bool fail_add = false;
};

class ProductTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spoor::testing::RecordTraceInto(trace, spoor::TraceLevel::Debug, true);
    IStorage::ProductType row;
    row.product_id = 1415;
    row.bl_path = L"/opt/product/bl";
    row.cmd_line = {L"--config", L"/etc/product.conf"};
    // Neither entry is handed on: the BL is expected to get just its two fresh addresses, and a
    // task process gets its caller's entries and the fresh BL_ADDRESS.
    row.env = {L"LANG=C", L"BL_ADDRESS=/registered"};
    row.startup_enable = true;
    storage->CreateProduct(row);
    loop_thread = std::make_unique<Net::testing::LoopThread>(loop);
  }
  void TearDown() override {
    manager->Clear();
    loop->Stop();
    loop_thread->Join();
  }

  // Starts the product, the BL answering 1.
  void StartProduct() {
    product->Start(results.Callback("start"));
    // Count() - 1 is the newest request, here the start made on the line above. This idiom holds
    // only while nothing else has asked the manager in between.
    manager->Answer(manager->Count() - 1, ErrorType::Ok);
    // A failed ASSERT leaves this helper, not the test that called it, so the test goes on with a
    // product that is not started.
    ASSERT_EQ(Product::Started, product->GetProductState());
  }
  // Returns the process even when `reason` is a failure, because the callback gets it in both
  // cases. The environment comes before the command line in the call. Capturing `started` by
  // reference works because the callback runs inside Answer, before this function returns.
  TaskProcessP StartTask(const std::wstring& path, ErrorType::Type reason = ErrorType::Ok) {
    TaskProcessP started;
    product->StartTaskProcess(path, {L"TASK_ID=5"}, {L"-v"},
                              [&](TaskProcessP p, const TaskProcessResult& result) {
                                started = p;
                                results.Add("task " + std::to_string(static_cast<int>(result.GetReason())));
                              });
    manager->Answer(manager->Count() - 1, reason);
    return started;
  }
  IStorage::BLType BLRow() {
    IStorage::BLType bl;
    storage->GetBL(1415, bl);
    return bl;
  }
  // Lists the rows of every product; the fixture registers just one, so any row found is its own.
  bool HasBLRow() {
    std::vector<IStorage::BLType> rows;
    storage->GetBLs(rows);
    return !rows.empty();
  }
  // The delivery results come on the loop thread; their trace records are
  // written once the notifier has dealt with them.
  void WaitTraced(const std::string& text, std::size_t count) {
    // `count` is a minimum over the whole test so far. On timeout this throws instead of
    // asserting, which ends the test even though the check sits in a helper.
    const auto deadline = std::chrono::steady_clock::now() + CommonFiles::testing::kTestWaitLimit;
    while (Traced(text) < count) {
      if (std::chrono::steady_clock::now() > deadline)
        throw CommonFiles::testing::WaitTimedOut("waited for " + std::to_string(count) + " x \"" +
                                                 text + "\" in the trace");
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::size_t Traced(const std::string& text) {
    std::size_t n = 0;
    for (const auto& line : trace->Lines()) n += line.find(text) != std::string::npos;
    return n;
  }

  std::shared_ptr<spoor::testing::RecordLog> trace = std::make_shared<spoor::testing::RecordLog>();
  TempFolder dir;
  // The run folder, opened once as the service's start does.
  ServiceFolderP sockets =
      std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(dir.path()));
  std::shared_ptr<FlakyStorage> storage =
      std::make_shared<FlakyStorage>(dir / "registry.db", sockets);
  std::shared_ptr<FakeTaskProcessManager> manager = std::make_shared<FakeTaskProcessManager>();
  std::shared_ptr<Net::Manager> loop = std::make_shared<Net::Manager>();
  std::unique_ptr<Net::testing::LoopThread> loop_thread;
  Results results;
  std::shared_ptr<Owner> owner = std::make_shared<Owner>(results);
  ProductP product;

  // Takes `storage` and `sockets` as they are at this moment, so a test that replaces them has to
  // do so first. The row 1415 has to be registered by then as well.
  void MakeProduct() {
    product = std::make_shared<Product>(storage, owner, loop, sockets, manager, 1415);
  }
};

TEST_F(ProductTest, TheBLStartsWithTwoFreshSocketNamesAndTheRegisteredCommandLine) {
  MakeProduct();
  EXPECT_EQ(Product::Stopped, product->GetProductState());
  EXPECT_TRUE(product->IsStartupEnable());
  std::vector<std::string> seen;
  // Two runs, because names that are fresh within one start could still be reused by the next.
  for (int run = 0; run < 2; ++run) {
    product->Start(results.Callback("start"));
    EXPECT_EQ(Product::Starting, product->GetProductState());
    const FakeTaskProcessManager::Request request = manager->At(manager->Count() - 1);
    ASSERT_TRUE(request.start);
    const TaskProcessP bl = request.process;
    // The row with the addresses is already there while the BL is still starting, so the names are
    // stored before the start is answered.
    const IStorage::BLType row = BLRow();
    EXPECT_EQ(TaskProcessType::BusinessLogic, bl->GetType());
    EXPECT_EQ(L"/opt/product/bl", bl->GetPath());
    EXPECT_THAT(bl->GetCmdLine(), ElementsAre(L"--config", L"/etc/product.conf"));
    EXPECT_THAT(bl->GetEnv(), ElementsAre(L"BL_CONTROL_ADDRESS=" + row.bl_control_address,
                                          L"BL_ADDRESS=" + row.bl_address));
    char pid[32];
    std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(::getpid()));
    // The name is the prefix, the process id in hex and at least four more hex digits: with pid
    // 4660, which is 1234 in hex, the BL's socket could be bl12340a1b. The whole address has to
    // match, so the control socket's name does not pass for the "bl" one.
    for (const auto& [address, prefix] :
         {std::pair{row.bl_control_address, "bl_control"}, std::pair{row.bl_address, "bl"}}) {
      EXPECT_TRUE(std::regex_match(Narrow(address), std::regex(dir.path() + "/" + prefix + pid +
                                                               "[0-9a-f]{4,}")))
          << Narrow(address);
      seen.push_back(Narrow(address));
    }
    EXPECT_EQ(product->GetAddress(), row.bl_address);
    manager->Answer(manager->Count() - 1, ErrorType::Ok);
    EXPECT_EQ(Product::Started, product->GetProductState());
    // The BL is none of the product's task processes.
    EXPECT_THAT(product->GetTaskProcessList(), IsEmpty());
    EXPECT_THROW(product->GetTaskProcessById(bl->GetTaskProcessId()), CommonFiles::Exception);
    product->Stop(results.Callback("stop"));
    manager->Answer(manager->Count() - 1, ErrorType::Ok);
  }
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "stop 1", "start 1", "stop 1"));
  // Four names were collected, two per run. After sorting, equal names would be neighbours, so
  // unique gives back the end only if all four differ.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen.end(), std::unique(seen.begin(), seen.end()));
  EXPECT_FALSE(HasBLRow());
}

// The sockets folder is the one opened at the service's start. A user who
// swaps it for a link afterwards (to a folder of theirs, watched here) has
// nothing made there, no socket of theirs under the BL's names is
// connected to, and nothing of theirs is removed at the stop.
TEST_F(ProductTest, ASocketsFolderSwappedForALinkRedirectsNothing) {
  const std::string run = dir / "run", moved = dir / "run.moved", victim = dir / "victim";
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
  // The folder is opened before the swap, as the service does at its start. It lies inside the
  // temporary folder so that it can be renamed, and the registry is made anew because it takes the
  // folder too.
  sockets = std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(run));
  storage = std::make_shared<FlakyStorage>(dir / "registry2.db", sockets);
  IStorage::ProductType row;
  row.product_id = 1415;
  row.bl_path = L"/opt/product/bl";
  storage->CreateProduct(row);
  MakeProduct();
  // The opened folder lives on under its new name while its old path now leads to the victim.
  // Whatever goes by path ends up in the victim, whatever goes through the opened folder ends up
  // in `moved`.
  ASSERT_EQ(::rename(run.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), run.c_str()), 0);
  // The watch is set after the swap and before the start, so it sees what the start itself does.
  // It does not block, so reading it with no event queued gives -1 at once.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, victim.c_str(), IN_CREATE | IN_DELETE | IN_OPEN), 0);

  StartProduct();
  alignas(inotify_event) char events[4096];
  EXPECT_EQ(::read(watch, events, sizeof events), -1) << "something was made behind the link";
  ::close(watch);

  // The other user's sockets and files under the names the BL was given,
  // and the BL's own control socket in the folder that was opened.
  const IStorage::BLType names = BLRow();
  const std::string control = std::filesystem::path(Narrow(names.bl_control_address)).filename(),
                    bl = std::filesystem::path(Narrow(names.bl_address)).filename();
  // Both sockets have the name the BL was given and differ in the folder alone, so whichever one
  // hears "stop" shows which way the product took.
  FakeBLControl theirs(victim + "/" + control), ours(moved + "/" + control);
  std::ofstream(victim + "/" + bl) << "theirs";
  product->Stop(results.Callback("stop"));
  EXPECT_THAT(ours.WaitFor(1), ElementsAre("stop"));
  manager->Answer(manager->Count() - 1, ErrorType::Ok);
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "stop 1"));
  EXPECT_THAT(theirs.Lines(), IsEmpty());
  EXPECT_TRUE(std::filesystem::exists(victim + "/" + control));
  EXPECT_TRUE(std::filesystem::exists(victim + "/" + bl));
  // The stop cleans up the control socket in the opened folder, while the files of the same names
  // behind the link stay.
  EXPECT_FALSE(std::filesystem::exists(moved + "/" + control));
}

TEST_F(ProductTest, EveryStateAnswersStartAndStopWithItsReason) {
  MakeProduct();
  // Stopping a stopped product succeeds with 1 and starting a started one gives 8; in Starting and
  // Stopping both calls give 11. These answers come at once, which is why the two refusals during
  // the start are listed before "start 1".
  product->Stop(results.Callback("stop while stopped"));
  product->Start(results.Callback("start"));
  product->Start(results.Callback("start while starting"));
  product->Stop(results.Callback("stop while starting"));
  manager->Answer(0, ErrorType::Ok);
  product->Start(results.Callback("start while started"));
  product->Stop(results.Callback("stop"));
  EXPECT_EQ(Product::Stopping, product->GetProductState());
  EXPECT_TRUE(product->InProgress());
  product->Start(results.Callback("start while stopping"));
  product->Stop(results.Callback("stop while stopping"));
  // Index 1 is the stop: the refused calls made no request, so the manager has seen the first
  // start and this stop only.
  manager->Answer(1, ErrorType::Ok);
  EXPECT_THAT(results.Lines(),
              ElementsAre("stop while stopped 1", "start while starting 11",
                          "stop while starting 11", "start 1", "start while started 8",
                          "start while stopping 11", "stop while stopping 11", "stop 1"));
  EXPECT_EQ(Product::Stopped, product->GetProductState());
}

TEST_F(ProductTest, AFailedBLStartAnswersZeroAndLeavesNoAddressRow) {
  MakeProduct();
  product->Start(results.Callback("start"));
  EXPECT_TRUE(HasBLRow());
  // The manager's failure reason does not reach the caller: ExecutionError, which is 2, is
  // answered as a plain 0.
  manager->Answer(0, ErrorType::ExecutionError);
  EXPECT_THAT(results.Lines(), ElementsAre("start 0"));
  EXPECT_EQ(Product::Stopped, product->GetProductState());
  EXPECT_FALSE(HasBLRow());
  EXPECT_THROW(product->GetAddress(), CommonFiles::Exception);
  EXPECT_EQ(1u, manager->Count());  // nothing restarted
}

TEST_F(ProductTest, AFailureAfterTheAddressIsStoredRemovesItsRow) {
  MakeProduct();
  // Mended: the row of a start that never happened no longer blocks every
  // later start.
  storage->fail_add = true;
  // The failure is thrown and the callback is not run, so the list at the end holds just the
  // later, successful start.
  EXPECT_THROW(product->Start(results.Callback("start")), CommonFiles::Exception);
  EXPECT_EQ(Product::Stopped, product->GetProductState());
  EXPECT_FALSE(HasBLRow());
  storage->fail_add = false;
  // The second point of failure: the registry accepts the task process again, but the manager
  // refuses to start it. Now a task process row could be left behind besides the address row,
  // hence the additional check.
  manager->refuse_starts = true;
  EXPECT_THROW(product->Start(results.Callback("start")), CommonFiles::Exception);
  EXPECT_EQ(Product::Stopped, product->GetProductState());
  EXPECT_FALSE(HasBLRow());
  std::vector<IStorage::TaskProcessType> rows;
  storage->GetTaskProcesses(rows);
  EXPECT_THAT(rows, IsEmpty());
  manager->refuse_starts = false;
  StartProduct();
  EXPECT_THAT(results.Lines(), ElementsAre("start 1"));
}

TEST_F(ProductTest, StoppingWaitsForTheBLAndEveryTaskProcess) {
  MakeProduct();
  StartProduct();
  FakeBLControl bl(Narrow(BLRow().bl_control_address));
  const std::wstring bl_address = product->GetAddress();
  TaskProcessP a = StartTask(L"/opt/a"), b = StartTask(L"/opt/b"), c = StartTask(L"/opt/c");
  EXPECT_THAT(a->GetEnv(), ElementsAre(L"TASK_ID=5", L"BL_ADDRESS=" + bl_address));
  EXPECT_THAT(a->GetCmdLine(), ElementsAre(L"-v"));
  EXPECT_EQ(TaskProcessType::Task, a->GetType());
  EXPECT_THAT(product->GetTaskProcessList(), ElementsAre(a, b, c));
  EXPECT_EQ(b, product->GetTaskProcessById(b->GetTaskProcessId()));

  product->Stop(results.Callback("stop"));
  EXPECT_THAT(bl.WaitFor(1), ElementsAre("stop"));
  // The BL's start and three task starts are requests 0 to 3, so this is index 4. The task
  // processes are not asked to stop until it is answered; then the log grows from 5 to 8, which is
  // bl_stop + 4.
  const std::size_t bl_stop = manager->Count() - 1;
  EXPECT_FALSE(manager->At(bl_stop).start);
  manager->Answer(bl_stop, ErrorType::Ok);
  EXPECT_THAT(manager->Log(), SizeIs(bl_stop + 4));  // a stop for each task process
  manager->Answer(bl_stop + 1, ErrorType::Ok);
  // After each stop the product traces the task processes it still waits for: b and c after a's
  // stop, which makes 2 records, then c alone after b's, which makes 3.
  EXPECT_EQ(2u, Traced(" task process = "));
  manager->Answer(bl_stop + 2, ErrorType::ExecutionError);  // results are not looked at
  EXPECT_EQ(3u, Traced(" task process = "));
  EXPECT_TRUE(Traced(" task process = " + std::to_string(c->GetTaskProcessId()) + " State=2"));
  EXPECT_EQ(Product::Stopping, product->GetProductState());
  // The address row stays until the last task process has stopped, not just until the BL has.
  EXPECT_TRUE(HasBLRow());
  manager->Answer(bl_stop + 3, ErrorType::Ok);
  EXPECT_EQ("stop 1", results.Lines().back());
  EXPECT_EQ(Product::Stopped, product->GetProductState());
  EXPECT_FALSE(HasBLRow());
  EXPECT_THAT(product->GetTaskProcessList(), IsEmpty());
}

TEST_F(ProductTest, AStopThatFindsATaskProcessGoneDoesNotHoldTheProductUp) {
  MakeProduct();
  StartProduct();
  TaskProcessP a = StartTask(L"/opt/a"), b = StartTask(L"/opt/b");
  // `a` ends by itself while the product stops: the manager refuses its stop.
  manager->refuse_stop_of = a;
  product->Stop(results.Callback("stop"));
  // This answer makes the product ask for the stops of both task processes; `a` is refused, so b's
  // is the request left to answer.
  manager->Answer(manager->Count() - 1, ErrorType::Ok);  // the BL's stop
  EXPECT_EQ(Product::Stopping, product->GetProductState());
  manager->Answer(manager->Count() - 1, ErrorType::Ok);  // b's stop
  EXPECT_EQ("stop 1", results.Lines().back());
  EXPECT_EQ(Product::Stopped, product->GetProductState());
}

TEST_F(ProductTest, ABLThatEndsJustBeforeItsStopIsAskedForEndsTheStopNotTheProduct) {
  MakeProduct();
  StartProduct();
  TaskProcessP a = StartTask(L"/opt/a");
  const TaskProcessP bl = manager->At(0).process;
  // The BL obeys the Stop command at once: the manager has stopped it and
  // reports its end before the product asks for its stop, then refuses that.
  manager->before_stop = [&](const TaskProcessP& p) {
    if (p != bl) return;
    bl->SetState(TaskProcessState::Stopped);
    product->TaskProcessFinished(bl, TaskProcessResult(ErrorType::Ok));
  };
  manager->refuse_stop_of = bl;
  product->Stop(results.Callback("stop"));
  EXPECT_EQ(Product::Stopping, product->GetProductState());
  manager->Answer(manager->Count() - 1, ErrorType::Ok);  // a's stop
  // The end of the BL came while a stop was wanted, so it must not reach the owner: ProductManager
  // takes that notice as a reason to restart the product.
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "task 1", "stop 1"));  // no "finished"
  EXPECT_EQ(Product::Stopped, product->GetProductState());
  EXPECT_FALSE(HasBLRow());
}

TEST_F(ProductTest, TaskProcessesNeedAStartedProductAndLeaveTheListWhenTheyFailOrStop) {
  MakeProduct();
  // The null callback is not reached: the call throws and makes no request.
  EXPECT_THROW(product->StartTaskProcess(L"/opt/a", {}, {}, nullptr), std::exception);
  EXPECT_EQ(0u, manager->Count());
  StartProduct();
  TaskProcessP failed = StartTask(L"/opt/a", ErrorType::TooManyProcesses);
  // The callback did get the failed process, so its id is known, but the product no longer lists
  // it.
  EXPECT_THAT(product->GetTaskProcessList(), IsEmpty());
  EXPECT_THROW(product->GetTaskProcessById(failed->GetTaskProcessId()), CommonFiles::Exception);
  TaskProcessP ok = StartTask(L"/opt/b");
  product->StopTaskProcess(ok, results.Callback("task stop"));
  // Even a stop that ends with an error takes the process off the list; the reason is passed on to
  // the caller as it is.
  manager->Answer(manager->Count() - 1, ErrorType::ExecutionError);
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "task 5", "task 1", "task stop 2"));
  EXPECT_THAT(product->GetTaskProcessList(), IsEmpty());
  try {
    product->GetTaskProcessById(ok->GetTaskProcessId());
    FAIL() << "found";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ("task process not found", e.Description());
  }
}

TEST_F(ProductTest, TheBLHearsOfEndedTaskProcessesAndPendingOnesAreSentAgainOldestFirst) {
  MakeProduct();
  StartProduct();
  TaskProcessP a = StartTask(L"/opt/a"), b = StartTask(L"/opt/b"), c = StartTask(L"/opt/c");
  const std::string ia = std::to_string(a->GetTaskProcessId()),
                    ib = std::to_string(b->GetTaskProcessId()),
                    ic = std::to_string(c->GetTaskProcessId());
  // Nothing listens on the control socket yet: the notification stays.
  product->TaskProcessFinished(a, TaskProcessResult(ErrorType::Ok));
  // The process leaves the list at once, whether or not the BL could be told.
  EXPECT_THAT(product->GetTaskProcessList(), ElementsAre(b, c));
  // Wait for the failed delivery before the socket appears. Otherwise the first attempt might
  // still get through, and nothing would be left to send again.
  WaitTraced("Sending notification for task_process_id=" + ia + " Failed", 1);
  FakeBLControl bl(Narrow(BLRow().bl_control_address));
  // The end of b sets off the second attempt for a, so both arrive, the older one first. A failure
  // carries its reason and text: 2 and an empty text give "2 ''".
  product->TaskProcessFinished(b, TaskProcessResult(ErrorType::ExecutionError));
  EXPECT_THAT(bl.WaitFor(2), ElementsAre("finished " + ia, "failed " + ib + " 2 ''"));
  // A notification counts as pending until its success has been dealt with. Reporting c's end
  // earlier could send a or b once more and spoil the exact list below.
  WaitTraced(" Success", 2);
  // Both were acknowledged: only the new one goes out.
  product->TaskProcessFinished(c, TaskProcessResult(ErrorType::Ok));
  EXPECT_THAT(bl.WaitFor(3), ElementsAre("finished " + ia, "failed " + ib + " 2 ''", "finished " + ic));
  EXPECT_EQ(Product::Started, product->GetProductState());
}

TEST_F(ProductTest, ABLThatEndsByItselfIsReportedOnceItsTaskProcessesAreStopped) {
  MakeProduct();
  StartProduct();
  TaskProcessP a = StartTask(L"/opt/a");
  const std::size_t before = manager->Count();
  TaskProcessP bl = manager->At(0).process;
  // The two starts make `before` 2, so the one new request, at index 2, is the stop of `a`. The BL
  // has already ended and is not asked to stop.
  product->TaskProcessFinished(bl, TaskProcessResult(ErrorType::TaskProcessNotFound));
  EXPECT_EQ(Product::Stopping, product->GetProductState());
  EXPECT_THAT(manager->Log(), SizeIs(before + 1));
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "task 1"));
  manager->Answer(before, ErrorType::Ok);
  // The owner is told only now, with the BL's own reason, 12, and not with the result of the task
  // process's stop. A manager that restarts the product on this notice then finds it Stopped.
  EXPECT_THAT(results.Lines(), ElementsAre("start 1", "task 1", "finished 12"));
  EXPECT_EQ(Product::Stopped, product->GetProductState());
  EXPECT_FALSE(HasBLRow());
}

TEST_F(ProductTest, SettingsAreTheRegistryRowAndLeaveTheRunningProductAlone) {
  MakeProduct();
  Product::ProductSettings settings;
  product->GetProductSettings(settings);
  EXPECT_EQ(L"/opt/product/bl", settings.bl_path);
  // The settings show the registered environment as stored, including the BL_ADDRESS entry that a
  // started BL does not get.
  EXPECT_THAT(settings.env, ElementsAre(L"LANG=C", L"BL_ADDRESS=/registered"));
  settings.startup_enable = false;
  settings.cmd_line = {L"-q"};
  product->SetProductSettings(settings);
  // A new object, so the values checked come from the registry and not from what was just written.
  Product::ProductSettings read;
  product->GetProductSettings(read);
  EXPECT_FALSE(read.startup_enable);
  EXPECT_THAT(read.cmd_line, ElementsAre(L"-q"));
  // The product keeps the flag it read when it was made. The changed one takes effect for a
  // product made later from the same row.
  EXPECT_TRUE(product->IsStartupEnable());
  // Without a registry row for the id the constructor throws, so no product exists that has no
  // registration.
  EXPECT_THROW(Product(storage, owner, loop, sockets, manager, 99), std::exception);
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
