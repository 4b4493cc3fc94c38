/*
 * Answers the commands arriving on a local socket by offering each to a list of services, with
 * scripted failures applied first. The loop hands a command to Connection, which asks the failure
 * script and then either calls Answer at once or passes the same call to a worker thread through
 * RunLong. Workers use the server's services, so the destructor ends the loop first and joins the
 * workers after it. The script and the worker list each have a mutex of their own, because more
 * than one thread may reach them.
 */
#include "standins/standin_server.h"

#include <stdexcept>
#include <utility>

#include "Loom/protocol/payload.h"

namespace Standins {

void FailureScript::Add(id_t command, const Failure& failure, unsigned times) {
  CommonFiles::MutexLock guard(mutex_);
  entries_.push_back(Entry{command, failure, times});
}

void FailureScript::Clear() {
  CommonFiles::MutexLock guard(mutex_);
  entries_.clear();
}

// The oldest entry for the command wins, so one added with 0 times hides later ones for that
// command until Clear. An entry added with 2 times goes from 2 to 1 on the first request and is
// erased on the second; the third request gets nothing.
std::optional<Failure> FailureScript::Take(id_t command) {
  CommonFiles::MutexLock guard(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->command != command) continue;
    // Copied first, because erase destroys the entry.
    const Failure failure = it->failure;
    if (it->left == 1) entries_.erase(it);
    else if (it->left > 1) --it->left;
    return failure;
  }
  return std::nullopt;
}

// Serves one connection; runs on the loop thread.
class StandinServer::Connection : public Loom::protocol::IAsyncServerHandlers {
 public:
  Connection(StandinServer& owner, const std::weak_ptr<Loom::protocol::AsyncServer>& server)
      : owner_(owner), server_(server) {}

  void OnCommand(id_t protocol_id, id_t id, id_t task_id, id_t runtime_task_id, id_t unique_id,
                 const fabric::Serialization::ConstContainerPtr& payload) override {
    auto server = server_.lock();
    if (!server) return;
    std::optional<BLIface::Settings::CommandError> refusal;
    // The script goes by the identifier alone and is asked before any service, so a request that
    // no service takes still uses up one of the times.
    if (const std::optional<Failure> failure = owner_.script_.Take(id)) {
      switch (failure->kind) {
        case Failure::Close: return server->Shutdown();
        case Failure::Status: return server->SendStatusCommand(id, unique_id, failure->status);
        case Failure::Refuse: refusal = failure->refusal; break;
      }
    }
    const Command command{protocol_id, id, task_id, runtime_task_id, payload};
    for (const auto& service : owner_.services_)
      if (service->Long(command)) {
        // The work holds the protocol server and the command by value and the owner by reference.
        // It captures nothing of this Connection, so it does not depend on how long the Connection
        // lives.
        StandinServer& owner = owner_;
        return owner.RunLong([&owner, server, unique_id, command, refusal] {
          owner.Answer(server, unique_id, command, refusal);
        });
      }
    owner_.Answer(server, unique_id, command, refusal);
  }
  void OnEvent(id_t, id_t id, id_t, id_t, id_t unique_id,
               const fabric::Serialization::ConstContainerPtr&) override {
    if (auto server = server_.lock())
      server->SendStatusEvent(id, unique_id, Loom::protocol::Error::ProcessingError);
  }
  void OnIPCCommand(id_t id, id_t unique_id, const fabric::Serialization::ConstContainerPtr&) override {
    if (auto server = server_.lock())
      server->SendStatusIPCCommand(id, unique_id, Loom::protocol::Error::ProcessingError);
  }
  void OnIPCEvent(id_t id, id_t unique_id, const fabric::Serialization::ConstContainerPtr&) override {
    if (auto server = server_.lock())
      server->SendStatusIPCEvent(id, unique_id, Loom::protocol::Error::ProcessingError);
  }
  void OnError(const Loom::protocol::Error&) override {}

 private:
  StandinServer& owner_;
  std::weak_ptr<Loom::protocol::AsyncServer> server_;
};

void StandinServer::Answer(const std::shared_ptr<Loom::protocol::AsyncServer>& server,
                           id_t unique_id, const Command& command,
                           const std::optional<BLIface::Settings::CommandError>& refusal) {
  try {
    for (const auto& service : services_) {
      // An empty result passes the command to the next service; an exception ends the search
      // without asking the rest.
      if (auto body = service->Serve(command, refusal))
        return server->SendCommandRes(command.id, unique_id, *body);
    }
  } catch (const StatusAnswer& answer) {
    return server->SendStatusCommand(command.id, unique_id, answer.status);
  } catch (const std::exception&) {
    // An unreadable request: answered like one no service takes (the
    // protocol server leaves a request unanswered when reading fails).
  }
  server->SendStatusCommand(command.id, unique_id, Loom::protocol::Error::ProcessingError);
}

// Ended workers are collected when the next long command starts, or else by the destructor. The
// flag is set as the thread's last step, so joining a flagged thread hardly waits, and the joins
// run after the lock is released.
void StandinServer::RunLong(std::function<void()> work) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::vector<std::thread> ended;
  {
    CommonFiles::MutexLock guard(workers_mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (!it->done->load()) {
        ++it;
        continue;
      }
      ended.push_back(std::move(it->thread));
      it = workers_.erase(it);
    }
    workers_.push_back(Worker{std::thread([work = std::move(work), done] {
                                work();
                                done->store(true);
                              }),
                              done});
  }
  for (std::thread& thread : ended) thread.join();
}

StandinServer::~StandinServer() {
  // No command starts a worker once the loop has ended.
  loop_.Stop();
  loop_.Wait();
  std::vector<Worker> workers;
  {
    CommonFiles::MutexLock guard(workers_mutex_);
    // Taken out under the lock, so that the joins below do not hold it.
    workers.swap(workers_);
  }
  for (Worker& worker : workers) worker.thread.join();
}

StandinServer::StandinServer(const std::string& path,
                             std::vector<std::shared_ptr<IService>> services)
    : services_(std::move(services)),
      loop_(path, [this](const std::weak_ptr<Loom::protocol::AsyncServer>& server) {
        return std::make_shared<Connection>(*this, server);
      }) {}

void StandinServer::Stop() { loop_.Stop(); }

void StandinServer::Wait() { loop_.Wait(); }

}  // namespace Standins
