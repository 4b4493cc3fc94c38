// The part every listener of the control tool's waiting commands shares: a
// handler for the event protocol, this process's listener folder and, once
// registered, a local listening socket in it ("elistener" names) at which
// the event manager delivers, every connection feeding the one handler.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "admin_tools/console_plugin/event_listener.h"
#include "admin_tools/console_plugin/event_listener_folder.h"
#include "admin_tools/console_plugin/events/event_record_writer.h"
#include "event_manager_iface/async_client_event_listener.h"
#include "libnet/poll_loop.h"

template <class Handler>
class SocketEventListener : public EventListener {
 public:
  // The socket's path; empty before registration.
  std::string GetListenAddress() const override {
    return endpoint_ ? endpoint_->get_listen_addr() : std::string();
  }
  const EventFilter& GetEventFilter() const override { return filter_; }
  void FlushOutput() override {
    if constexpr (requires(Handler& h) { h.Flush(); }) handler_->Flush();
  }

 protected:
  SocketEventListener() = default;

  // Makes the folder (EventListenerFolder's errors) and listens in it (the
  // endpoint's errors). A second registration first drops the earlier socket
  // and folder: both have the same path.
  void RegisterImpl() override {
    endpoint_.reset();
    folder_.reset();
    folder_ = std::make_unique<EventListenerFolder>();
    endpoint_ = std::make_unique<EventManagerIface::AsyncClientEventListener<Handler>>(
        GetManager(), folder_->Opened(), "elistener", handler_);
    // A handler that writes records flushes them when the loop is idle. The
    // loop runs the flush on its thread, which ends before the handler goes.
    if constexpr (requires(Handler& h) { h.FlushWhenIdle(EventRecordWriter::Scheduler()); }) {
      std::weak_ptr<Net::Manager> manager = GetManager();
      handler_->FlushWhenIdle([manager](std::function<void()> flush) {
        if (auto m = manager.lock()) m->WhenIdle(std::move(flush));
      });
    }
  }

  // Members are released in reverse order: the filter, the socket before its
  // folder, and the handler (which the loop's connections may still share)
  // last.
  //
  // Made by the derived constructor before registration. Its calls back
  // into the listener run on the loop's thread, which the event processor
  // joins before it releases the listener.
  std::shared_ptr<Handler> handler_;

 private:
  std::unique_ptr<EventListenerFolder> folder_;
  std::unique_ptr<EventManagerIface::AsyncClientEventListener<Handler>> endpoint_;

 protected:
  EventFilter filter_;
};
