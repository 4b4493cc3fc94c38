#include "admin_tools/console_plugin/events/event_handler.h"

#include <cassert>

namespace {

// One connection's events, handed to the command's handler. The first
// connection the listener accepts is the event manager's delivery (it
// connects once the subscription is made): every error on it ends the wait
// as the protocol's errors do (an event that does not decode, one or a
// command the protocol does not know, a stream that fails, its close). Any
// other connection is someone else's: its errors close it alone, and its
// end ends nothing.
class ConnectionEventHandler
    : public Vigil::EventNotifierAdaptor<ConnectionEventHandler,
                                         EventManagerIface::Events::Ievent_protocolAsyncHandlers> {
 public:
  ConnectionEventHandler(std::shared_ptr<CallbackEventHandler> handler,
                         CommonFiles::Transport::AsyncTransportWeakP transport, bool delivery)
      : handler_(std::move(handler)), transport_(std::move(transport)), delivery_(delivery) {}

  template <class Payload>
  void HandleEvent(Vigil::Events::EventType::Type id, const Payload& payload,
                   Loom::protocol::id_t task_id) {
    if (!closed_) handler_->HandleEvent(id, payload, task_id);
  }

  void OnError(const Loom::protocol::Error& error) override {
    if (closed_) return;
    if (delivery_) return handler_->OnError(error);
    // Another peer's: the protocol has answered or dropped its request; the
    // connection is closed before its next packet.
    closed_ = true;
    if (error.Code() == Loom::protocol::Error::PeerClosed) return;
    if (auto transport = transport_.lock()) transport->Shutdown();
  }

  void OnConnectionFailed(const Loom::protocol::Error& error) override {
    if (closed_) return;
    closed_ = true;
    if (delivery_) handler_->OnError(error);
  }

 private:
  const std::shared_ptr<CallbackEventHandler> handler_;
  const CommonFiles::Transport::AsyncTransportWeakP transport_;
  const bool delivery_;
  bool closed_ = false;  // only the loop's thread touches it
};

}  // namespace

std::shared_ptr<EventManagerIface::Events::Ievent_protocolAsyncHandlers>
CallbackEventHandler::ForConnection(const CommonFiles::Transport::AsyncTransportWeakP& transport) {
  const bool delivery = !delivery_accepted_;
  delivery_accepted_ = true;
  return std::make_shared<ConnectionEventHandler>(shared_from_this(), transport, delivery);
}

CallbackEventHandler::CallbackEventHandler(std::function<void()> shutdown, FailFn fail,
                                           const std::string& file_name,
                                           Loom::SerializeUtil::DataFormat::Type format,
                                           std::ostream& standard_output,
                                           std::ostream& standard_error)
    : output_(file_name, format, standard_output, standard_error),
      shutdown_(std::move(shutdown)),
      fail_(std::move(fail)) {
  assert(shutdown_ && fail_);
}

CallbackEventHandler::~CallbackEventHandler() {
  try {
    WriteKept();
  } catch (...) {
  }
}

void CallbackEventHandler::FlushWhenIdle(EventRecordWriter::Scheduler schedule) {
  schedule_ = std::move(schedule);
  // The output's flush is run by WriteKept, once for the events it writes.
  output_.FlushWhenIdle([this](std::function<void()> flush) { flush_ = std::move(flush); });
}

void CallbackEventHandler::WriteKept() {
  std::vector<std::function<void()>> kept;
  kept.swap(kept_);
  for (auto& write : kept) write();
  // The batch's room serves the next one: most batches are one event, which
  // would otherwise allocate the vector anew each time.
  kept.clear();
  if (kept_.empty()) kept_.swap(kept);
  if (!flush_) return;
  std::function<void()> flush;
  flush.swap(flush_);
  flush();
}

void CallbackEventHandler::Flush() {
  WriteKept();
  output_.Flush();
}
