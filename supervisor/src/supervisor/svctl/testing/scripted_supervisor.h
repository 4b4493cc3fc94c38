// Tests only: a supervisor whose answers the test scripts, served over a real
// local socket by the control-command server, and the files that lead the
// control tool to it (application information file, configuration file).
#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common_files/testing/temp_folder.h"
#include "supervisor/src/supervisor/protocol/supervisor_server.h"
#include "supervisor/src/supervisor/protocol/testing/control_service.h"

namespace Loom {
namespace Supervisor {
namespace testing {

namespace S = Settings;
using Protocol::ErrorType;

// A registry in memory. `refuse[command]` makes that command answer with the
// given error type (no effect); `fail[command]` makes the handler throw, so
// the request is answered with a protocol status instead of a reply.
class ScriptedSupervisor : public ISupervisorAsyncHandlers {
 public:
  // Guards every field below. The fields are public, so a test that reads or changes one while
  // requests may arrive has to hold this itself. It isn't recursive: calling Count with it held
  // would deadlock.
  std::mutex mutex;
  std::map<int, S::ProductData> products;
  // How many tasks the task list shows for a product, by product id. An id without an entry counts
  // as 0.
  std::map<int, int> task_counts;
  // Set by Add or by the test alone. Registering, unregistering, starting and stopping leave it as
  // it is, so a test that expects a new state has to write it here.
  std::map<int, Loom::Settings::TaskProcessState::Type> states;
  std::map<Commands::Id, ErrorType::Type> refuse;
  // The cause a refusal carries (the reply's message), when set.
  std::map<Commands::Id, std::wstring> refuse_cause;
  // Takes effect before a command's own work: a failing registration appears in `seen` but neither
  // in `register_requests` nor in `products`.
  std::map<Commands::Id, bool> fail;
  // The registrations answer nothing while set (a program whose start
  // takes long); their replies are kept.
  bool hold_registrations = false;
  // Only the callbacks are kept, not the result worked out for them, so whoever calls one later
  // chooses the error it delivers.
  std::vector<ReplyFn<S::CommandError>> held;
  // Every registration that got past `fail`, including those refused or already registered.
  std::vector<S::ProductData> register_requests;
  // The commands in order of arrival, with failed and refused ones included.
  std::vector<Commands::Id> seen;

  // Takes no lock, so call it before requests can arrive or with `mutex` held. An id already
  // present gets fresh data and goes back to Stopped.
  void Add(int id, bool autostart = true) {
    S::ProductData p;
    p.productId = id;
    p.path = L"/opt/app" + std::to_wstring(id);
    p.autostart = autostart;
    products[id] = p;
    states[id] = Loom::Settings::TaskProcessState::Stopped;
  }

  void CommandRegisterProduct(const PeerCredentials&, id_t, id_t, const S::ProductData& request,
                              ReplyFn<S::CommandError> reply) override {
    std::unique_lock<std::mutex> lock(mutex);
    Enter(Commands::RegisterProduct);
    // Kept before the outcome is known, so that a test can inspect a refused request too.
    register_requests.push_back(request);
    S::CommandError error = Refusal(Commands::RegisterProduct);
    // A scripted refusal wins over the duplicate check. Without one, registering id 7 twice gives
    // Ok, then ProductAlreadyExists, and the first data stay.
    if (error.IsOk() && products.count(request.productId))
      error = S::CommandError(ErrorType::ProductAlreadyExists);
    if (error.IsOk()) products[request.productId] = request;
    // The product is already in the registry by now: while the caller still waits for its answer,
    // other commands find it. The lock is released by its destructor on this path.
    if (hold_registrations) return held.push_back(reply);
    // Unlocked first, so that a reply that comes back into this object on the same thread doesn't
    // block on `mutex`.
    lock.unlock();
    reply(error);
  }
  void CommandUnregisterProduct(const PeerCredentials&, id_t, id_t,
                                const S::ProductIdData& request,
                                ReplyFn<S::CommandError> reply) override {
    std::unique_lock<std::mutex> lock(mutex);
    Enter(Commands::UnregisterProduct);
    S::CommandError error = Refusal(Commands::UnregisterProduct);
    // The order matters: erase runs only when nothing refuses the command, so a refused removal
    // keeps the product. Its entries in `states` and `task_counts` outlive it.
    if (error.IsOk() && !products.erase(request.productId))
      error = S::CommandError(ErrorType::ProductNotFound);
    lock.unlock();
    reply(error);
  }
  void CommandStartProduct(const PeerCredentials&, id_t, id_t, const S::ProductIdData& request,
                           ReplyFn<S::CommandError> reply) override {
    // Control has returned, and so released the lock, before the reply is called.
    reply(Control(Commands::StartProduct, request.productId));
  }
  void CommandStopProduct(const PeerCredentials&, id_t, id_t, const S::ProductIdData& request,
                          ReplyFn<S::CommandError> reply) override {
    reply(Control(Commands::StopProduct, request.productId));
  }
  void CommandGetProductSettings(const PeerCredentials&, id_t, id_t,
                                 const S::ProductIdData& request,
                                 ReplyFn<S::ProductResultData> reply) override {
    std::unique_lock<std::mutex> lock(mutex);
    Enter(Commands::GetProductSettings);
    S::ProductResultData result;
    result.error = Known(Commands::GetProductSettings, request.productId);
    // Read only after Known has found the id, since operator[] would otherwise add an empty
    // product to the registry.
    if (result.error.IsOk()) result.data = products[request.productId];
    lock.unlock();
    reply(result);
  }
  void CommandGetTaskProcessList(const PeerCredentials&, id_t, id_t,
                                 const S::ProductIdData& request,
                                 ReplyFn<S::TaskListResultData> reply) override {
    std::unique_lock<std::mutex> lock(mutex);
    Enter(Commands::GetTaskProcessList);
    S::TaskListResultData result;
    // A refusal sets the error but doesn't empty the list, and an unregistered id isn't an error
    // here: it gives as many tasks as `task_counts` says.
    result.error = Refusal(Commands::GetTaskProcessList);
    for (int i = 0; i < task_counts[request.productId]; ++i) {
      auto task = std::make_shared<S::TaskDescription>();
      // Ids run from 1 for every product: a count of 2 lists tasks 1 and 2, so the ids aren't
      // unique across products.
      task->taskProcessId = i + 1;
      result.tasks.push_back(task);
    }
    lock.unlock();
    reply(result);
  }
  void CommandGetProductList(const PeerCredentials&, id_t, id_t,
                             ReplyFn<S::ProductListResultData> reply) override {
    std::unique_lock<std::mutex> lock(mutex);
    Enter(Commands::GetProductList);
    S::ProductListResultData result;
    result.error = Refusal(Commands::GetProductList);
    // The map yields the ids in ascending order, whatever the order of registration.
    for (const auto& p : products)
      result.products.push_back(std::make_shared<S::ProductIdData>(p.first));
    lock.unlock();
    reply(result);
  }
  void CommandGetProductState(const PeerCredentials&, id_t, id_t,
                              const S::ProductIdData& request,
                              ReplyFn<S::TaskProcessStateData> reply) override {
    std::unique_lock<std::mutex> lock(mutex);
    Enter(Commands::GetProductState);
    // Looked up in `states` alone, so an unregistered product may still have a state, and one
    // registered by command has None until the test sets it. `refuse` isn't consulted for this
    // command; `fail` is.
    auto found = states.find(request.productId);
    S::TaskProcessStateData state(found == states.end() ? Loom::Settings::TaskProcessState::None
                                                        : found->second);
    lock.unlock();
    reply(state);
  }
  void CommandStop(const PeerCredentials&, ReplyFn<S::CommandError> reply) override {
    std::unique_lock<std::mutex> lock(mutex);
    Enter(Commands::Stop);
    // Stopping is only recorded and answered; the registry goes on serving afterwards.
    const S::CommandError error = Refusal(Commands::Stop);
    lock.unlock();
    reply(error);
  }
  // This handler and the three after it answer with a default result at once. They bypass Enter,
  // so they don't show up in Count and neither `refuse` nor `fail` affects them.
  void CommandStartTaskProcess(const PeerCredentials&, id_t, id_t, const S::StartTaskProcessData&,
                               ReplyFn<S::ResultData> reply) override {
    reply(S::ResultData());
  }
  void CommandStopTaskProcess(const PeerCredentials&, id_t, id_t, const S::TaskProcessIdData&,
                              ReplyFn<S::CommandError> reply) override {
    reply(S::CommandError());
  }
  void CommandGetBLAddress(const PeerCredentials&, id_t, id_t, const S::ProductIdData&,
                           ReplyFn<S::BLAddress> reply) override {
    reply(S::BLAddress());
  }
  void CommandSetProductSettings(const PeerCredentials&, id_t, id_t, const S::ProductData&,
                                 ReplyFn<S::CommandError> reply) override {
    reply(S::CommandError());
  }
  void OnError(const protocol::Error&) override {}

  // Counts attempts, not successes: a start that was refused and one that threw add up to 2.
  int Count(Commands::Id command) {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (Commands::Id c : seen) n += c == command;
    return n;
  }

 private:
  // Under the lock.
  void Enter(Commands::Id command) {
    // Recorded before the throw, so that a failing command is still counted. The exception unwinds
    // through the caller's lock object, which frees the mutex.
    seen.push_back(command);
    if (fail[command]) throw std::runtime_error("scripted failure");
  }
  // A cause without an entry in `refuse` has no effect, as the command then isn't refused at all.
  S::CommandError Refusal(Commands::Id command) {
    auto found = refuse.find(command);
    if (found == refuse.end()) return S::CommandError();
    auto cause = refuse_cause.find(command);
    return S::CommandError(found->second,
                           cause == refuse_cause.end() ? std::wstring() : cause->second);
  }
  // The scripted refusal comes first, so it's reported even for an id that isn't registered.
  S::CommandError Known(Commands::Id command, int id) {
    S::CommandError error = Refusal(command);
    if (error.IsOk() && !products.count(id)) error = S::CommandError(ErrorType::ProductNotFound);
    return error;
  }
  // Shared by start and stop, which differ only in the command recorded. The lock is held through
  // the lookup and ends with the return.
  S::CommandError Control(Commands::Id command, int id) {
    std::lock_guard<std::mutex> lock(mutex);
    Enter(command);
    return Known(command, id);
  }
};

// The files of one installation in a temporary folder, the configuration
// pointing every path into it.
struct Installation {
  // Has to stay the first member: the paths below are built from it in order of declaration.
  CommonFiles::testing::TempFolder folder;
  std::string app_info = folder / "1415";
  std::string config = folder / "supervisor.conf";
  // Only a path, like the storage, pid file and program below; the constructor creates none of
  // them.
  std::string socket = folder / "sv.sock";
  std::string storage = folder / "registry.db";
  std::string pid_file = folder / "sv.pid";
  std::string program = folder / "halvgard-supervisor";

  // Writes the two files that form the chain: the application information names the configuration
  // in `conf`, and that names the socket and the storage.
  Installation() {
    // The account running the test is used, so the credentials name a user and group that exist on
    // this machine.
    const struct passwd* user = ::getpwuid(::getuid());
    const struct group* group = ::getgrgid(::getgid());
    Write(app_info, "[supervisor]\nconf=" + config + "\nbin=" + program + "\n[paths]\nrun=" +
                        folder.path() + "\n[credentials]\nuser=" + user->pw_name +
                        "\ngroup=" + group->gr_name + "\n");
    Write(config, "ListenAddress=" + socket + "\nPathToStorage=" + storage +
                      "\nTraceFileName=" + (folder / "trace") +
                      "\nTraceLevel=Error\nTempFolder=" + folder.path() + "\nPidFile=" +
                      pid_file + "\n");
  }

  // Replaces the old content, so a test may rewrite either file. The temporary stream closes at
  // the end of the statement, hence the text is in the file on return.
  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
  }
};

}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
