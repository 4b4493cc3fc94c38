// Accepting connections on a listening socket inside a poll loop.
#pragma once

#include <errno.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "libnet/error.h"
#include "libnet/listen_socket.h"
#include "libnet/poll_interfaces.h"
#include "libnet/poll_loop.h"

namespace Net {

// What an acceptor allows itself.
struct AcceptorLimits {
  // Connections it keeps open at once (0: no cap). One more is accepted and
  // closed at once: its client hears of the refusal instead of waiting in
  // the backlog, and the backlog never fills.
  std::size_t max_connections = 0;
  // Seconds of the loop clock it stops watching the socket after an accept
  // that failed for want of descriptors or memory (EMFILE, ENFILE, ENOBUFS,
  // ENOMEM): the waiting connection keeps the socket readable, and trying
  // again at once would spin. Needs a Net::Manager as the poller; with
  // another poller the socket stays watched.
  int pause_seconds = 1;
};

// Watches a listening socket (Sock: LocalSocket or NetSocket) with a poller
// from construction to destruction and hands every accepted connection, with
// the poller, to a callback on the poll loop's thread. One readiness event
// accepts at most one connection. A failed accept gives no callback and no
// exception; the listening socket's LastErrStr says why. A connection counts
// as open while anyone holds the socket handed to the callback (the
// transport over it, for as long as it serves) and its descriptor is not
// closed.
template <class Sock>
class Acceptor {
 public:
  typedef std::function<void(std::shared_ptr<Sock>, std::weak_ptr<IPoller>)> AcceptCallback;

  class HandleListen : public ListenHandler {
   public:
    HandleListen(std::weak_ptr<Sock> socket, std::weak_ptr<IPoller> poller, AcceptCallback callback,
                 AcceptorLimits limits)
        : socket_(socket), callback_(std::move(callback)), poller_(poller), limits_(limits) {}

    void poll_in(std::weak_ptr<Fd> watched) override {
      std::shared_ptr<Sock> listener = socket_.lock();
      if (!listener) return;
      auto client = std::make_shared<Sock>();
      if (listener->Accept(client) != 0) {
        const int error = listener->LastErrno();
        if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM)
          Pause(watched);
        return;
      }
      if (limits_.max_connections > 0) {
        // What the cap guards is descriptors: a connection closed already
        // counts no more, whoever still holds its socket.
        open_.erase(std::remove_if(open_.begin(), open_.end(),
                                   [](const std::weak_ptr<Sock>& s) {
                                     const std::shared_ptr<Sock> open = s.lock();
                                     return !open || open->get_fd() < 0;
                                   }),
                    open_.end());
        if (open_.size() >= limits_.max_connections) {
          ++refused_;
          return;  // `client` goes now: its connection closes
        }
        open_.push_back(client);
      }
      // A connection that fails here goes with `client`.
      if (callback_) callback_(client, poller_);
    }

    std::size_t Paused() const { return paused_; }
    std::size_t Refused() const { return refused_; }

   private:
    // Watches the socket again when the pause is over.
    class Resume : public Events::Callback {
     public:
      Resume(std::weak_ptr<Manager> loop, std::weak_ptr<ListenSocket> watched)
          : loop_(std::move(loop)), watched_(std::move(watched)) {}
      bool Fire(int, void*) override {
        if (auto loop = loop_.lock())
          if (!watched_.expired()) loop->SetPoll(watched_);
        return false;
      }

     private:
      std::weak_ptr<Manager> loop_;
      std::weak_ptr<ListenSocket> watched_;
    };

    void Pause(const std::weak_ptr<Fd>& watched) {
      ++paused_;
      auto loop = std::dynamic_pointer_cast<Manager>(poller_.lock());
      auto listen = std::dynamic_pointer_cast<ListenSocket>(watched.lock());
      if (!loop || !listen) return;
      std::shared_ptr<Events> events = loop->GetEvents().lock();
      if (!events) return;
      loop->RemovePoll(watched);
      try {
        events->AddEvent(std::make_shared<Resume>(loop, listen), limits_.pause_seconds, nullptr);
      } catch (const Error&) {
        // The loop shuts down: nothing is accepted any more anyway.
      }
    }

    std::weak_ptr<Sock> socket_;
    AcceptCallback callback_;
    std::weak_ptr<IPoller> poller_;
    AcceptorLimits limits_;
    std::vector<std::weak_ptr<Sock>> open_;  // the loop thread's
    std::atomic<std::size_t> paused_{0};
    std::atomic<std::size_t> refused_{0};
  };

  // `socket` must listen already (Listen) and the poller must exist; both
  // are checked, with Net::Error "Acceptor: the socket does not listen" and
  // "Acceptor: the poller does not exist".
  Acceptor(std::shared_ptr<Sock> socket, std::weak_ptr<IPoller> poller, AcceptCallback callback,
           AcceptorLimits limits = {})
      : poller_(poller), socket_(socket) {
    if (!socket_ || socket_->get_fd() < 0) throw Error("Acceptor: the socket does not listen");
    std::shared_ptr<IPoller> strong = poller_.lock();
    if (!strong) throw Error("Acceptor: the poller does not exist");
    handler_ = std::make_shared<HandleListen>(socket_, poller_, std::move(callback), limits);
    watched_ = std::make_shared<ListenSocket>(handler_, socket_->get_fd());
    strong->SetPoll(std::weak_ptr<ListenSocket>(watched_));
  }

  // Stops watching; the listening socket closes when its last owner lets it
  // go.
  virtual ~Acceptor() {
    if (auto strong = poller_.lock()) strong->RemovePoll(std::weak_ptr<Fd>(watched_));
  }

  Acceptor(const Acceptor&) = delete;
  Acceptor& operator=(const Acceptor&) = delete;

  // Accepts that failed for want of descriptors or memory (each began a
  // pause), and connections refused at the cap. Any thread.
  std::size_t Paused() const { return handler_->Paused(); }
  std::size_t Refused() const { return handler_->Refused(); }

 private:
  std::weak_ptr<IPoller> poller_;
  std::shared_ptr<Sock> socket_;
  std::shared_ptr<HandleListen> handler_;
  std::shared_ptr<ListenSocket> watched_;
};

}  // namespace Net
