// The serving side of the request protocol on one connection: requests are
// read from an asynchronous transport, decoded and handed to a handler; the
// handler answers at once or later, from any thread. Answers leave in the
// order they are given and are matched to waiting requests by unique_id.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>

#include "Loom/protocol/lock.h"
#include "Loom/protocol/messages.h"
#include "Loom/protocol/payload.h"
#include "common_files/transport/async_transport.h"

namespace Loom {
namespace protocol {

// Receives decoded requests. A handler answers through the server it was
// given, with the id and unique_id it received. OnError also reports the
// outcome of every answer written: an Error whose IsError is false means an
// answer went out and is to be ignored.
class IAsyncServerHandlers {
 public:
  virtual void OnCommand(id_t protocol_id, id_t id, id_t task_id, id_t runtime_task_id,
                         id_t unique_id, const fabric::Serialization::ConstContainerPtr& payload) = 0;
  virtual void OnEvent(id_t protocol_id, id_t id, id_t task_id, id_t runtime_task_id,
                       id_t unique_id, const fabric::Serialization::ConstContainerPtr& payload) = 0;
  virtual void OnIPCCommand(id_t id, id_t unique_id,
                            const fabric::Serialization::ConstContainerPtr& payload) = 0;
  virtual void OnIPCEvent(id_t id, id_t unique_id,
                          const fabric::Serialization::ConstContainerPtr& payload) = 0;
  virtual void OnError(const Error& error) = 0;
  virtual ~IAsyncServerHandlers() = default;
};

typedef std::shared_ptr<IAsyncServerHandlers> IAsyncServerHandlersP;

// Owns its handlers and holds the transport weakly; while a receive is
// outstanding the transport's callback keeps the server alive. A handler that
// answers later keeps only a weak pointer to the server.
// An answer on its way out: the message's header (and a small result's bytes,
// or the result written out when it has no kept byte form), then the result's
// kept bytes.
struct Outbound {
  // The header, and a small result's bytes after it, are written here
  // rather than into a message of their own: most answers are a header and
  // a few values, a kept byte form or nothing, and the transport copies what
  // the socket does not take of them at once.
  MessageP head;  // set when a result had to be written after the header
  unsigned char fixed[kMaxHeaderSize + PayloadContainer::kSmallStream];
  std::size_t fixed_size = 0;
  PayloadContainer::Pieces body;
};

class AsyncServer : public std::enable_shared_from_this<AsyncServer> {
 public:
  AsyncServer() = default;
  AsyncServer(const AsyncServer&) = delete;
  AsyncServer& operator=(const AsyncServer&) = delete;

  // Stores both and starts reading. The server must be held by a shared_ptr.
  void Init(const IAsyncServerHandlersP& handlers,
            const CommonFiles::Transport::AsyncTransportWeakP& transport);

  // Answer types 4 and 6 with status 0 and the result (none when empty).
  void SendCommandRes(id_t id, id_t unique_id,
                      const fabric::Serialization::ConstContainerPtr& result);
  void SendIPCCommandRes(id_t id, id_t unique_id,
                         const fabric::Serialization::ConstContainerPtr& result);
  // Answer types 4, 5, 6, 7 with the given status and no payload.
  void SendStatusCommand(id_t id, id_t unique_id, Error::type_t status);
  void SendStatusEvent(id_t id, id_t unique_id, Error::type_t status);
  void SendStatusIPCCommand(id_t id, id_t unique_id, Error::type_t status);
  void SendStatusIPCEvent(id_t id, id_t unique_id, Error::type_t status);

  // Stops reading and answering and shuts the transport down (it closes after
  // its queued writes). Requests still waiting stay unanswered.
  void Shutdown();

 private:
  struct Waiting {
    id_t unique_id;
    std::uint64_t serial;  // tells apart requests sharing a unique_id
  };

  // What a request that failed in its handler needs to be answered.
  struct Received {
    ReqType::Type type = ReqType::Command;
    id_t id = 0;
    id_t unique_id = 0;
    std::uint64_t serial = 0;  // 0 until queued
  };

  void ReadNext();
  void RecvHandler(const CommonFiles::Transport::Error& outcome,
                   CommonFiles::Transport::ByteRange packet);
  void Dispatch(CommonFiles::Transport::ByteRange packet, Received& request);
  std::uint64_t PushToQueue(id_t unique_id);
  void ProcessQueue(id_t unique_id, const Outbound& answer);
  // Answers status 5 for a request whose handler threw, unless it was
  // answered before the throw.
  void FailRequest(const Received& request);
  // An answer's way out, taken under the lock and used after it.
  struct Outgoing {
    bool taken = false;
    CommonFiles::Transport::AsyncTransportP transport;
    IAsyncServerHandlersP handlers;
  };
  // Under the lock: takes `entry` out of the queue.
  Outgoing TakeLocked(std::deque<Waiting>::iterator entry) REQUIRES(lock_);
  // Without the lock: writes the answer; its completion takes the handlers
  // over.
  void SendOut(Outgoing&& out, const Outbound& answer);
  void Report(const Error& error);

  IAsyncServerHandlersP handlers_;
  CommonFiles::Transport::AsyncTransportWeakP transport_;
  // The receive state, one word: taken and given back per request without a
  // lock.
  enum State : unsigned {
    kShutDown = 1,   // Shutdown was called
    kReceiving = 2,  // a ReadNext is issuing a receive
    kReadAgain = 4,  // a packet was handled meanwhile: receive once more
  };
  // Guards the queue; nothing is called under it.
  Lock lock_;
  std::deque<Waiting> queue_ GUARDED_BY(lock_);
  std::uint64_t next_serial_ GUARDED_BY(lock_) = 1;
  std::atomic<unsigned> state_{0};
};

typedef std::shared_ptr<AsyncServer> AsyncServerP;

// Hands the answer's bytes and the completion callback to the transport: the
// header, then a result's kept byte form without a copy.
void Send(const CommonFiles::Transport::AsyncTransportP& transport, const Outbound& message,
          CommonFiles::Transport::IAsyncTransport::SendCallback done);

}  // namespace protocol
}  // namespace Loom
