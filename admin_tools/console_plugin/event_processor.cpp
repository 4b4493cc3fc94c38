#include "admin_tools/console_plugin/event_processor.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cassert>
#include <chrono>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/event_listener.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "common_files/exc_guard.h"
#include "common_files/mutex.h"
#include "event_manager_iface/subscribe_client.h"
#include "admin_tools/service_road/service_road.h"
#include "libnet/error.h"
#include "libnet/poll_loop.h"
#include "libnet/request_deadline.h"
#include "libnet/timer_events.h"

namespace {

using SubscribeClient = EventManagerIface::SyncSubscribeClientNotPersistant<
    EventManagerIface::Events::subscribe_protocol<Loom::protocol::SyncClient>>;

volatile sig_atomic_t g_signal_received = 0;

void OnSignal(int) { g_signal_received = 1; }

void InstallSignalHandler() {
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting call returns
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT})
    ::sigaction(signal_number, &action, nullptr);
}

// A timer that fires once and does nothing: the queue then holds an event.
class ListenerCallback : public Net::Events::Callback {
 public:
  bool Fire(int, void*) override { return false; }
  void Shutdown(int, void*) override {}
};

// The hand-over to the network thread.
struct NetManagerStarter {
  explicit NetManagerStarter(Net::Manager* net_manager) : manager(net_manager) {
    assert(manager && "No manager to run");
  }
  Net::Manager* manager;
  std::optional<application_error> error;  // written by the thread, read after the join
  // Set under `mutex` (so that a waiter cannot miss it), read anywhere.
  std::atomic<bool> finished{false};
  CommonFiles::Mutex mutex;
  CommonFiles::CondVar ended;  // told once `finished` is set

  // Waits until the thread has finished or `limit` has passed.
  void WaitFinished(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    CommonFiles::MutexLock lock(mutex);
    while (!finished.load() && ended.WaitUntil(mutex, deadline)) {
    }
  }

  void ThreadFn() {
    CommandContext context{boost::program_options::variables_map()};
    try {
      exc::guard<int>(context.catchers, [this] {
        manager->Start(false);
        return 0;
      });
    } catch (const application_error& e) {
      error = e;
    } catch (...) {
      // Not a std::exception: no catcher knows it, and it must not end the
      // process from this thread.
      error = application_error("An unknown error occurred.", APP_ERROR_CONTEXT());
    }
    {
      CommonFiles::MutexLock lock(mutex);
      finished = true;
    }
    ended.SignalAll();
  }
};

// The loop's thread, stopped and joined whenever the scope ends.
class NetThread {
 public:
  NetThread(NetManagerStarter& starter) : starter_(starter) {
    thread_ = std::thread([this] { starter_.ThreadFn(); });
  }
  ~NetThread() { StopAndJoin(); }
  NetThread(const NetThread&) = delete;
  NetThread& operator=(const NetThread&) = delete;

  bool Finished() const { return starter_.finished; }
  void StopAndJoin() {
    if (!thread_.joinable()) return;
    StopOnce();
    thread_.join();
  }
  void StopOnce() {
    if (stopped_) return;
    stopped_ = true;
    try {
      starter_.manager->Stop();
    } catch (...) {
      // Stopping is best effort; the join below still waits for the loop.
    }
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  NetManagerStarter& starter_;
  std::thread thread_;
  bool stopped_ = false;
};

// Deletes the subscription on the way out unless it was deleted already.
class SubscriptionGuard {
 public:
  SubscriptionGuard(SubscribeClient& client, EventManagerIface::Settings::SubscriptionId id)
      : client_(client), id_(std::move(id)) {}
  ~SubscriptionGuard() {
    if (active_) TryDelete();
  }
  SubscriptionGuard(const SubscriptionGuard&) = delete;
  SubscriptionGuard& operator=(const SubscriptionGuard&) = delete;

  // A failed exchange (a product gone, whose subscriptions went with it) is
  // ignored; a refusal by the event manager is thrown.
  void Delete() {
    active_ = false;
    try {
      client_.DelSubscription(id_);
    } catch (const Loom::protocol::Error&) {
    } catch (const Net::Error&) {
    }
  }
  // Best effort: nothing is thrown.
  void TryDelete() {
    active_ = false;
    try {
      client_.DelSubscription(id_);
    } catch (...) {
    }
  }

 private:
  SubscribeClient& client_;
  EventManagerIface::Settings::SubscriptionId id_;
  bool active_ = true;
};

// How often a wait that ends with the product looks whether it is still
// there.
constexpr std::chrono::seconds kProductWatchPeriod{2};

// Whether nobody listens on the product's business-logic socket any more
// (no such socket, or refused): the product has ended. A connection made,
// or one that fails otherwise (a full backlog), says nothing of the kind.
bool ProductGone(const std::string& address) {
  try {
    (void)Vigil::Road::ConnectTrustedSocket(address);
    return false;
  } catch (const Net::Error& error) {
    return error.ErrorNumber() == ENOENT || error.ErrorNumber() == ECONNREFUSED;
  }
}

}  // namespace

bool event_processor_detail::SignalReceived() { return g_signal_received != 0; }

EventProcessor::EventProcessor(CommandHandlerPtr handler) : handler_(std::move(handler)) {
  assert(handler_ && "Nothing to wrap");
}

int EventProcessor::doExecute() {
  std::shared_ptr<EventListener> listener = handler_->GetEventListener();
  if (!listener) {
    handler_->Execute();
    return handler_->GetResult().value_or(1);
  }
  InstallSignalHandler();
  // The signals end the wait by this processor's own rule (the run's
  // status, not an interrupted request): its requests, and the wrapped
  // command's, keep the request deadline and leave the signals to it.
  const Net::ScopedPatience own_signal_handling(nullptr);

  auto manager = std::make_shared<Net::Manager>();
  listener->Register(manager);
  const std::string address = listener->GetListenAddress();

  const std::string bl_address = get_bl_address();
  CommonFiles::Transport::SyncTransportP transport = connect_bl(bl_address);
  Loom::Task::IdType em_id = 0, em_runtime_id = 0;
  if (!get_task_id_by_class(transport, BLIface::Task::TaskClass::EventManager, em_id,
                            em_runtime_id))
    throw application_error("Couldn't access the EventManager task.", APP_ERROR_CONTEXT());
  SubscribeClient client(transport, address, static_cast<unsigned long long>(em_id));

  std::vector<EventManagerIface::Settings::SubscriptionId> held;
  client.GetAllSubscriptions(held);
  if (!held.empty())
    throw std::runtime_error(
        "there is another active subscription; you will need to delete it to create a new one.");

  const EventFilter& filter = listener->GetEventFilter();
  SubscriptionGuard subscription(client, client.AddSubscription(filter.task_ids, filter.event_types));

  if (auto events = manager->GetEvents().lock())
    events->AddEvent(std::make_shared<ListenerCallback>(), 1, nullptr);
  NetManagerStarter starter(manager.get());

  std::optional<int> result;
  try {
    NetThread loop(starter);
    handler_->Execute();
    const int command_result = handler_->GetResult().value_or(1);
    const bool done = command_result == 1 || command_result == 2;
    // Looks every 250 ms, and at once when the loop ends by itself.
    const bool watch_product = listener->EndsWithTheProduct();
    auto next_watch = std::chrono::steady_clock::now() + kProductWatchPeriod;
    bool product_gone = false;
    while (!loop.Finished()) {
      if (event_processor_detail::SignalReceived() || done || product_gone) loop.StopOnce();
      starter.WaitFinished(std::chrono::milliseconds(250));
      if (watch_product && std::chrono::steady_clock::now() >= next_watch) {
        product_gone = ProductGone(bl_address);
        next_watch = std::chrono::steady_clock::now() + kProductWatchPeriod;
      }
    }
    loop.Join();
    subscription.Delete();
    if (starter.error) throw *starter.error;
    // What the loop did not flush before it ended: a failed write fails the
    // command.
    listener->FlushOutput();
    result = listener->GetResult() ? listener->GetResult() : command_result;
  } catch (const application_error&) {
    // The wrapped command stored its result in the shared context; a failure
    // after it must not leave that standing as the run's exit status.
    GetCtx()->result.reset();
    throw;
  } catch (...) {
    GetCtx()->result.reset();
    std::cerr << "Error: Event handling failure" << std::endl;
    // The loop has been joined when NetThread went; what is left: the
    // subscription, the listener's socket and folder, and buffered output.
    subscription.TryDelete();
    listener.reset();
    std::cout.flush();
    throw application_error("Event handling failure", APP_ERROR_CONTEXT()).special(true);
  }
  return *result;
}
