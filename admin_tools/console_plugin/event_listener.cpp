#include "admin_tools/console_plugin/event_listener.h"

#include "admin_tools/console_plugin/app_error.h"
#include "libnet/poll_loop.h"
#include "libnet/timer_events.h"

namespace {

// Throws its error from the loop's next per-cycle call, once.
class RaiseOnLoop : public Net::Events::Callback1 {
 public:
  explicit RaiseOnLoop(application_error error) : error_(std::move(error)) {}
  bool BeforePoll(int, void*) override { return Raise(); }
  bool AfterPoll(int, void*) override { return Raise(); }

 private:
  bool Raise() {
    if (raised_) return false;
    raised_ = true;
    throw error_;
  }
  application_error error_;
  bool raised_ = false;
};

}  // namespace

std::function<void(const application_error&)> FailOnLoopOf(const EventListener* listener) {
  return [listener](const application_error& error) {
    std::shared_ptr<Net::Events> events;
    if (const auto manager = listener->GetManager()) events = manager->GetEvents().lock();
    if (!events) throw error;
    events->AddEvent(std::make_shared<RaiseOnLoop>(error), nullptr);
  };
}

void EventListener::Shutdown() const {
  if (manager_) manager_->Shutdown();
}
