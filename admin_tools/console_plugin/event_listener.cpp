/*
 * Routes a listener's failures and its shutdown to the poll loop it is registered on.
 */
#include "admin_tools/console_plugin/event_listener.h"

#include "admin_tools/console_plugin/app_error.h"
#include "libnet/poll_loop.h"

std::function<void(const application_error&)> FailOnLoopOf(const EventListener* listener) {
  return [listener](const application_error& error) {
    // Looked up at failure time, so the function may be made before Register.
    const auto manager = listener->GetManager();
    if (!manager || !Net::RaiseOnLoop(*manager, std::make_exception_ptr(error))) throw error;
  };
}

void EventListener::Shutdown() const {
  if (manager_) manager_->Shutdown();
}
