#include "admin_tools/console_plugin/event_listener.h"

#include "libnet/poll_loop.h"

void EventListener::Shutdown() const {
  if (manager_) manager_->Shutdown();
}
