// The non-blocking requester of the request protocol: any number of requests
// out at once on one asynchronous transport, each completed through the
// callbacks given when it was sent, in whatever order the answers come back.
//
// Requests go out with the headers of messages.h and a unique_id that this
// client numbers 1, 2, 3, ... (never 0, which is the blocking client's). An
// answer is matched to its request by unique_id alone; its type tells how it
// completes:
//   event answers (5, 7), or any answer with a non-zero status: the error
//     callback with Error(status, status ? "receive error" : "") - an
//     acknowledged event is "completed with code 0";
//   command answers (4, 6) with status 0: the result callback with the
//     answer's container (empty when it carries none or an unreadable one);
//     to an event, which takes no result, the error callback with code 0.
// An answer that fits no waiting request (unknown type, nothing waiting, bytes
// after an event answer, unknown unique_id, id other than the request's) or a
// failed receive fails every waiting request with the same error and stops
// receiving until the next successful send.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "Loom/protocol/error.h"
#include "Loom/protocol/lock.h"
#include "Loom/protocol/messages.h"
#include "Loom/protocol/payload.h"
#include "common_files/transport/async_transport.h"

namespace Loom {
namespace protocol {

class IAsyncClient {
 public:
  // Completion of a request without a result, and the failure of any
  // request; code 0 means the peer acknowledged it.
  typedef std::function<void(const Error&)> ErrorCallback;
  // The result of a command answered with status 0; empty when the answer
  // carried no readable container.
  typedef std::function<void(const fabric::Serialization::ConstContainerPtr&)> ResultCallback;

  virtual ~IAsyncClient() = default;

  // Each Send queues the request, hands it to the transport and returns at
  // once; exactly one of its callbacks is called exactly once later (or from
  // inside the call, when the transport completes at once), unless the client
  // is destroyed first. A null body sends the header alone. A transport that
  // throws instead of taking the request completes it: the error callback
  // gets Error 1 with the exception's text. Throws only when the request
  // cannot be queued or encoded; its callbacks are then never called.
  virtual void SendCommand(id_t protocol_id, id_t command_id, id_t first_id, id_t second_id,
                           const fabric::Serialization::ConstContainerPtr& body,
                           ResultCallback result, ErrorCallback error) = 0;
  virtual void SendEvent(id_t protocol_id, id_t event_id, id_t first_id, id_t second_id,
                         const fabric::Serialization::ConstContainerPtr& body,
                         ErrorCallback done) = 0;
  virtual void SendIPCCommand(id_t command_id, const fabric::Serialization::ConstContainerPtr& body,
                              ResultCallback result, ErrorCallback error) = 0;
  virtual void SendIPCEvent(id_t event_id, const fabric::Serialization::ConstContainerPtr& body,
                            ErrorCallback done) = 0;
};

typedef std::shared_ptr<IAsyncClient> IAsyncClientP;

// Must be owned by a shared_ptr: pending sends and receives reach it through
// weak references, so dropping the last owner drops every waiting request
// without calling its callbacks.
//
// Threads: sends may come from any thread; the transport's completions come
// on its poll loop's thread. The waiting queue, the receiving state and the
// counter are guarded by one lock, and no callback runs while it is held: a
// callback may send on this client again (the request is queued and sent as
// any other) and may wait for other threads that use the client. A request
// leaves the queue before its callback runs, so a callback never sees its own
// request still waiting. An exception thrown by a callback is swallowed: the
// request counts as completed and the client carries on.
class AsyncClient : public IAsyncClient, public std::enable_shared_from_this<AsyncClient> {
 public:
  // Throws Error 1 "Async client over no transport" for a null transport.
  explicit AsyncClient(CommonFiles::Transport::AsyncTransportP transport);
  ~AsyncClient() override;
  AsyncClient(const AsyncClient&) = delete;
  AsyncClient& operator=(const AsyncClient&) = delete;

  // Request types 0, 1, 2, 3, expecting answers 4, 5, 6, 7. Throw Error 1
  // "Async client is not owned by a shared_ptr" when it is not.
  void SendCommand(id_t protocol_id, id_t command_id, id_t first_id, id_t second_id,
                   const fabric::Serialization::ConstContainerPtr& body, ResultCallback result,
                   ErrorCallback error) override;
  void SendEvent(id_t protocol_id, id_t event_id, id_t first_id, id_t second_id,
                 const fabric::Serialization::ConstContainerPtr& body, ErrorCallback done) override;
  void SendIPCCommand(id_t command_id, const fabric::Serialization::ConstContainerPtr& body,
                      ResultCallback result, ErrorCallback error) override;
  void SendIPCEvent(id_t event_id, const fabric::Serialization::ConstContainerPtr& body,
                    ErrorCallback done) override;

  // One waiting request.
  struct element_t {
    ErrorCallback error_callback;
    ResultCallback result_callback;  // empty for events
    id_t id = 0;                     // the command or event id sent
    ReqType::Type expected_type = ReqType::CommandResp;
    bool sent = false;               // the transport has written it
    id_t unique_id = 0;
    bool finished = false;           // out of the queue: never completed again
  };

 private:
  typedef std::shared_ptr<element_t> ElementP;

  // What the transport's completions hold: the client weakly, so that a
  // pending send or receive neither keeps it alive nor reaches it once gone.
  class AsyncClientProxy {
   public:
    explicit AsyncClientProxy(std::weak_ptr<AsyncClient> client) : client_(std::move(client)) {}
    void SentHandler(const CommonFiles::Transport::Error& outcome,
                     const std::weak_ptr<element_t>& element) const;
    void RecvHandler(const CommonFiles::Transport::Error& outcome,
                     CommonFiles::Transport::ByteRange packet) const;

   private:
    std::weak_ptr<AsyncClient> client_;
  };

  template <class Header>
  void Send(Header header, const fabric::Serialization::ConstContainerPtr& body,
            const ElementP& element);
  void SentHandler(const CommonFiles::Transport::Error& outcome,
                   const std::weak_ptr<element_t>& element);
  void RecvHandler(const CommonFiles::Transport::Error& outcome,
                   CommonFiles::Transport::ByteRange packet);
  // A request taken out of the queue, to be completed once the lock is
  // released.
  struct Completion {
    ElementP element;  // none: nothing to complete
    bool as_error = false;
    Error error{Error::NoError, ""};
    fabric::Serialization::ConstContainerPtr result;
    void Run() const;
  };
  // Under the lock: matches the answer to its request and takes the request
  // out of the queue. Throws Error (or DeserializeError) when the answer fits
  // no request.
  Completion Answer(CommonFiles::Transport::ByteRange packet) REQUIRES(lock_);
  // Takes every waiting request out of the queue, then fails each of them
  // once with `error`; requests sent by those callbacks stay queued.
  void ClearOnError(const Error& error);
  // Under the lock: takes `element` out of the queue; false when it was out
  // already.
  bool Take(const ElementP& element) REQUIRES(lock_);
  // Asks the transport for the next answer. The caller has set receiving_.
  void Receive();

  CommonFiles::Transport::AsyncTransportP transport_;
  Lock lock_;
  std::deque<ElementP> queue_ GUARDED_BY(lock_);  // in send order
  // A receive is outstanding (or being asked for).
  bool receiving_ GUARDED_BY(lock_) = false;
  bool issuing_ GUARDED_BY(lock_) = false;  // some thread is inside Receive's loop
  // ...and is to ask once more when it returns.
  bool receive_again_ GUARDED_BY(lock_) = false;
  std::uint64_t counter_ GUARDED_BY(lock_) = 0;  // the last unique_id given
};

typedef std::shared_ptr<AsyncClient> AsyncClientP;

namespace AsyncClientHelpers {

typedef std::function<void()> DoneCallback;
template <class Reply>
using ReplyCallback = std::function<void(const Reply&)>;

// Text of the code-5 failure of a command answered without a readable result.
inline constexpr char kNoResult[] = "Internal data deserialize error";

// A command whose answer's container does not matter: `done` once it is
// answered with status 0, `error` otherwise.
void SendCommand(const IAsyncClientP& client, id_t protocol_id, id_t command_id, id_t first_id,
                 id_t second_id, const fabric::Serialization::ConstContainerPtr& body,
                 DoneCallback done, IAsyncClient::ErrorCallback error);

// Reads a Reply from `container` with the wire strategy and hands it to
// `reply`. When it cannot be read (no container, or the reader throws) `error`
// gets Error 5 with the reader's text (kNoResult for no container) instead.
// What `reply` itself throws passes through: the request has been answered
// and is not failed afterwards.
template <class Reply>
void DeserializeWrapper(const fabric::Serialization::ConstContainerPtr& container,
                        const IAsyncClient::ErrorCallback& error,
                        const ReplyCallback<Reply>& reply) {
  Reply value;
  std::string failure = kNoResult;
  bool read = false;
  if (container) {
    try {
      def_deserialize(value, container);
      read = true;
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  if (!read) {
    if (error) error(Error(Error::ProcessingError, failure));
    return;
  }
  if (reply) reply(value);
}

// An IPC command whose answer is read into a Reply (DeserializeWrapper).
template <class Reply>
void SendIPCCommand(const IAsyncClientP& client, id_t command_id,
                    const fabric::Serialization::ConstContainerPtr& body, ReplyCallback<Reply> reply,
                    IAsyncClient::ErrorCallback error) {
  IAsyncClient::ResultCallback result =
      [error, reply](const fabric::Serialization::ConstContainerPtr& container) {
        DeserializeWrapper<Reply>(container, error, reply);
      };
  client->SendIPCCommand(command_id, body, std::move(result), std::move(error));
}

}  // namespace AsyncClientHelpers
}  // namespace protocol
}  // namespace Loom
