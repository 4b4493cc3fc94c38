// What a command that waits for the product's events offers the event
// processor: a listening endpoint registered with the processor's network
// manager, its address and the filter to subscribe with, and the result the
// listener decides.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Net {
class Manager;
}

// Empty lists do not restrict the subscription.
struct EventFilter {
  std::vector<long long> task_ids;
  std::vector<int> event_types;
};

class application_error;
class EventListener;

// The fail function of a listener's handler: raises `error` from the next
// per-cycle call of the listener's loop, outside the connection that
// delivered the event (which would answer the event manager with a failure
// status and go on), so that it ends the loop and the event processor
// carries it to the main thread. Without a loop it throws at once.
// `listener` must outlive its loop.
std::function<void(const application_error&)> FailOnLoopOf(const EventListener* listener);

class EventListener {
 public:
  virtual ~EventListener() = default;

  // Keeps the manager, then sets up the listening endpoint on it.
  void Register(std::shared_ptr<Net::Manager> manager) {
    manager_ = std::move(manager);
    RegisterImpl();
  }
  std::shared_ptr<Net::Manager> GetManager() const { return manager_; }

  // Written on the network thread, read after it has been joined.
  void SetResult(int result) { result_ = result; }
  std::optional<int> GetResult() const { return result_; }

  // Ends the manager's poll loop (from any thread); nothing before Register.
  void Shutdown() const;

  // Writes out what the listener still holds for its output, once the loop
  // has ended; throws application_error when that fails. Nothing by default.
  virtual void FlushOutput() {}

  // Whether the wait ends once the product is gone (its business-logic
  // socket refuses connections: the event manager that delivered to this
  // listener has ended with it, and a product started again delivers to
  // nobody's subscription). A listener that decides the outcome from the
  // event manager's own end (start-task's) keeps the default, false.
  virtual bool EndsWithTheProduct() const { return false; }

  // Valid once registered.
  virtual std::string GetListenAddress() const = 0;
  virtual const EventFilter& GetEventFilter() const = 0;

 protected:
  // Creates the listening endpoint on GetManager().
  virtual void RegisterImpl() = 0;

 private:
  std::shared_ptr<Net::Manager> manager_;
  std::optional<int> result_;
};
