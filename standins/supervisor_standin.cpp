/*
 * Answers a supervisor's control commands from one mutex-guarded state, which the setters and
 * getters share with the connection handlers. The constructor listens, then starts a thread that
 * runs the network manager, and each accepted connection gets a handler of its own holding a
 * shared pointer to that state. The product commands go through Play, which looks for a scripted
 * outcome before it touches the registry. The destructor stops the manager and joins its thread
 * before it lets the acceptor go.
 */
#include "standins/supervisor_standin.h"

#include <stdexcept>

#include "common_files/conv.h"
#include "libnet/async_transport.h"
#include "standins/local_serving_loop.h"
#include "supervisor/src/supervisor/config/app_info_config.h"

namespace Standins {

namespace {
namespace SV = Loom::Supervisor;
namespace SVS = Loom::Supervisor::Settings;
using E = SV::Protocol::ErrorType;

SVS::CommandError NotPlayed() {
  return SVS::CommandError(E::ExecutionError, L"not played by the stand-in supervisor");
}
}  // namespace

// One handler is made per connection, so anything that must last between connections belongs in
// State. The handler co-owns the state and never refers to the SupervisorStandin itself.
class SupervisorStandin::Handler : public SV::ISupervisorAsyncHandlers {
 public:
  explicit Handler(std::shared_ptr<State> state) : state_(std::move(state)) {}

  void CommandGetBLAddress(const SV::PeerCredentials&, id_t, id_t,
                           const SVS::ProductIdData& request,
                           ReplyFn<SVS::BLAddress> reply) override {
    CommonFiles::MutexLock lock(state_->mutex);
    // Counted before the identifier is looked at, so requests that end in an error count too.
    ++state_->requests;
    SVS::BLAddress answer;
    // The identifier is checked before the scripted outcome, the reverse of Play: a request for
    // another product gets ProductNotFound whatever was scripted.
    if (request.productId != SV::kProductAppId)
      answer.error = SVS::CommandError(E::ProductNotFound);
    else if (state_->outcome != E::Ok)
      answer.error = SVS::CommandError(state_->outcome);
    else
      answer.address = CommonFiles::conv::ConvertStringW()(state_->bl_address);
    // The answer is a local value by now, so the reply runs without the mutex and cannot hold up
    // the setters and getters.
    lock.unlock();
    reply(answer);
  }

  void CommandStartTaskProcess(const SV::PeerCredentials&, id_t, id_t,
                               const SVS::StartTaskProcessData&,
                               ReplyFn<SVS::ResultData> reply) override {
    SVS::ResultData answer;
    answer.error = NotPlayed();
    reply(answer);
  }
  void CommandStopTaskProcess(const SV::PeerCredentials&, id_t, id_t,
                              const SVS::TaskProcessIdData&,
                              ReplyFn<SVS::CommandError> reply) override {
    reply(NotPlayed());
  }
  void CommandGetTaskProcessList(const SV::PeerCredentials&, id_t, id_t,
                                 const SVS::ProductIdData&,
                                 ReplyFn<SVS::TaskListResultData> reply) override {
    SVS::TaskListResultData answer;
    answer.error = NotPlayed();
    reply(answer);
  }
  void CommandRegisterProduct(const SV::PeerCredentials&, id_t, id_t,
                              const SVS::ProductData& request,
                              ReplyFn<SVS::CommandError> reply) override {
    // Play has returned, and so released the mutex, before reply is called.
    reply(Play(SV::Commands::RegisterProduct, request.productId, [&](State& s) {
      // A second registration keeps the stored data and the started flag as they were.
      if (s.product) return E::ProductAlreadyExists;
      s.product = request;
      s.started = request.autostart;
      return E::Ok;
    }));
  }
  void CommandUnregisterProduct(const SV::PeerCredentials&, id_t, id_t,
                                const SVS::ProductIdData& request,
                                ReplyFn<SVS::CommandError> reply) override {
    reply(Play(SV::Commands::UnregisterProduct, request.productId, [&](State& s) {
      if (!s.product) return E::ProductNotFound;
      s.product.reset();
      // Keeps the rule that nothing counts as started while no product is registered;
      // ProductStarted reads this flag alone.
      s.started = false;
      return E::Ok;
    }));
  }
  void CommandStartProduct(const SV::PeerCredentials&, id_t, id_t,
                           const SVS::ProductIdData& request,
                           ReplyFn<SVS::CommandError> reply) override {
    reply(Play(SV::Commands::StartProduct, request.productId, [&](State& s) {
      if (!s.product) return E::ProductNotFound;
      if (s.started) return E::ProductAlreadyStarted;
      s.started = true;
      return E::Ok;
    }));
  }
  void CommandStopProduct(const SV::PeerCredentials&, id_t, id_t,
                          const SVS::ProductIdData& request,
                          ReplyFn<SVS::CommandError> reply) override {
    reply(Play(SV::Commands::StopProduct, request.productId, [&](State& s) {
      if (!s.product) return E::ProductNotFound;
      s.started = false;
      return E::Ok;
    }));
  }
  void CommandGetProductSettings(const SV::PeerCredentials&, id_t, id_t,
                                 const SVS::ProductIdData&,
                                 ReplyFn<SVS::ProductResultData> reply) override {
    SVS::ProductResultData answer;
    answer.error = NotPlayed();
    reply(answer);
  }
  void CommandSetProductSettings(const SV::PeerCredentials&, id_t, id_t, const SVS::ProductData&,
                                 ReplyFn<SVS::CommandError> reply) override {
    reply(NotPlayed());
  }
  void CommandGetProductList(const SV::PeerCredentials&, id_t, id_t,
                             ReplyFn<SVS::ProductListResultData> reply) override {
    SVS::ProductListResultData answer;
    answer.error = NotPlayed();
    reply(answer);
  }
  void CommandGetProductState(const SV::PeerCredentials&, id_t, id_t, const SVS::ProductIdData&,
                              ReplyFn<SVS::TaskProcessStateData> reply) override {
    // This answer is a default-constructed state with no error set, unlike the NotPlayed answers
    // of the other commands that are not played.
    reply(SVS::TaskProcessStateData());
  }
  void CommandStop(const SV::PeerCredentials&, ReplyFn<SVS::CommandError>) override {
    // Nobody stops the stand-in through its socket: the request stays
    // unanswered until the connection goes.
  }
  void OnError(const Loom::protocol::Error&) override {}

 private:
  // The product command's answer: the scripted outcome, or `act` on the
  // registry of application 1415.
  template <class Act>
  SVS::CommandError Play(SV::Commands::Id command, int product_id, Act act) {
    // The mutex is held through the lookup and the call of act, so each command checks and changes
    // the registry in one step. For that reason act must neither lock the mutex nor reply.
    CommonFiles::MutexLock lock(state_->mutex);
    // Recorded before anything is decided, so refused commands and those for other identifiers are
    // in the list as well.
    state_->product_commands.push_back(command);
    const auto scripted = state_->product_outcomes.find(command);
    // A scripted outcome wins over the identifier check: with StartProduct scripted, a start of an
    // unknown product gets the scripted outcome, not ProductNotFound.
    if (scripted != state_->product_outcomes.end()) return SVS::CommandError(scripted->second);
    if (product_id != SV::kProductAppId) return SVS::CommandError(E::ProductNotFound);
    return SVS::CommandError(act(*state_));
  }

  std::shared_ptr<State> state_;
};

SupervisorStandin::SupervisorStandin(const std::string& path, const std::string& bl_address)
    : state_(std::make_shared<State>()), manager_(std::make_shared<Net::Manager>()) {
  state_->bl_address = bl_address;
  state_->outcome = E::Ok;
  listener_ = std::make_shared<Net::LocalSocket>();
  // A failure must throw before loop_ is started, because destroying a std::thread that is still
  // joinable terminates the process.
  if (listener_->Listen(Net::Net_addr<1>(path), 16) != 0)
    throw std::runtime_error("cannot listen on " + path + ": " + listener_->LastErrStr());
  // The accept callback captures this copy rather than the object, so each handler shares
  // ownership of the state.
  auto state = state_;
  // The product's own server limits: a client that reads no answers is held
  // at the bound of unread answers.
  Net::ServerLimits limits;
  limits.max_unsent = Net::kServerUnsentLimit;
  // Made once and copied by pointer with the limits, so all connections draw on the same budget.
  limits.budget = std::make_shared<Net::ServerBudget>(LocalServingLoop::kBudget);
  acceptor_ = std::make_unique<Net::Acceptor<Net::LocalSocket>>(
      listener_, manager_,
      [state, limits](std::shared_ptr<Net::LocalSocket> socket, std::weak_ptr<Net::IPoller> poller) {
        Net::PeerCredentials peer;
        // A peer whose credentials cannot be read gets no server and no handler.
        if (socket->GetPeerCredentials(peer) != 0) return;
        auto transport = Net::CreateAsyncServerTransport(socket, poller, limits);
        SV::Supervisor<Loom::protocol::AsyncServer>::Start(
            transport, std::make_shared<Handler>(state), peer);
      });
  // Started last, when the listener and the acceptor it works with are in place.
  loop_ = std::thread([this] { manager_->Start(false); });
}

SupervisorStandin::~SupervisorStandin() {
  // The order matters: join would wait on a loop nobody has stopped, and the acceptor may go only
  // once the loop's thread can no longer use it.
  manager_->Stop();
  if (loop_.joinable()) loop_.join();
  acceptor_.reset();
}

void SupervisorStandin::SetBLAddressOutcome(ErrorType outcome) {
  CommonFiles::MutexLock lock(state_->mutex);
  state_->outcome = outcome;
}

void SupervisorStandin::SetBLAddress(const std::string& bl_address) {
  CommonFiles::MutexLock lock(state_->mutex);
  state_->bl_address = bl_address;
}

int SupervisorStandin::BLAddressRequests() const {
  CommonFiles::MutexLock lock(state_->mutex);
  return state_->requests;
}

void SupervisorStandin::SetProductOutcome(SV::Commands::Id command, ErrorType outcome) {
  CommonFiles::MutexLock lock(state_->mutex);
  // Ok removes the entry instead of storing it. Play answers with whatever entry it finds, so a
  // stored Ok would report success while leaving the registry unchanged.
  if (outcome == E::Ok) state_->product_outcomes.erase(command);
  else state_->product_outcomes[command] = outcome;
}

std::optional<SVS::ProductData> SupervisorStandin::Product() const {
  CommonFiles::MutexLock lock(state_->mutex);
  return state_->product;
}

bool SupervisorStandin::ProductStarted() const {
  CommonFiles::MutexLock lock(state_->mutex);
  return state_->started;
}

std::vector<SV::Commands::Id> SupervisorStandin::ProductCommands() const {
  CommonFiles::MutexLock lock(state_->mutex);
  return state_->product_commands;
}

}  // namespace Standins
