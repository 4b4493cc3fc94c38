// A local listening socket at which the event manager delivers events: every
// accepted connection gets an event protocol server, all feeding one handler.
//
// The socket may sit in a folder that every user shares (the system's
// temporary folder), so it is made mode 0600 whatever the umask, and only
// root or this process's real user may deliver: a connection from anyone
// else is closed unanswered, so no other user can feed the handler forged
// events. The real user, not the effective one: a client that raises its
// effective ids for a moment (the desktop client's privileged sections) must
// not accept a different peer meanwhile.
//
// Every connection shares the one handler, unless the handler makes one per
// connection (`ForConnection(transport)`, given the connection's transport
// weakly), as a handler that closes one connection and not the others does.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <functional>
#include <memory>
#include <string>

#include "common_files/exception.h"
#include "common_files/unique_file.h"
#include "event_manager_iface/event_protocol.h"
#include "libnet/acceptor.h"
#include "libnet/async_transport.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"

namespace EventManagerIface {

template <class Handler>
class AsyncClientEventListener {
 public:
  // Listens on a fresh name "<folder>/<prefix><pid hex><random hex>" with a
  // backlog of 100 and watches it with `poller`. Throws
  // CommonFiles::SystemException when no name can be had and Net::Error
  // (the socket's error text) when it cannot listen.
  AsyncClientEventListener(const std::shared_ptr<Net::IPoller>& poller, const std::string& folder,
                           const std::string& prefix, const std::shared_ptr<Handler>& handler)
      : handler_(handler) {
    listen_addr_ = CommonFiles::Util::create_unique_file(folder.c_str(), prefix.c_str());
    auto socket = std::make_shared<Net::LocalSocket>(nullptr, -1, -1, -1, false);
    if (socket->Listen(Net::Net_addr<1>(listen_addr_), 100) != 0)
      throw Net::Error(socket->LastErrStr(), socket->LastErrno());
    listening_ = true;
    // A peer that connects before the mode is narrowed is still refused by
    // the credential check of create_server. The name cannot be swapped for
    // a link meanwhile: it is ours, and shared folders are sticky.
    if (::chmod(listen_addr_.c_str(), 0600) != 0) {
      const int error = errno;
      ::unlink(listen_addr_.c_str());
      throw Net::Error(
          "chmod(" + listen_addr_ + "): " + CommonFiles::Util::GetErrnoMsg(error), error);
    }
    acceptor_ = std::make_shared<Net::Acceptor<Net::LocalSocket>>(
        socket, std::weak_ptr<Net::IPoller>(poller),
        [this](std::shared_ptr<Net::LocalSocket> client, std::weak_ptr<Net::IPoller> from) {
          create_server(std::move(client), std::move(from));
        });
  }

  // Stops accepting and removes the socket file.
  ~AsyncClientEventListener() {
    acceptor_.reset();
    if (listening_) ::unlink(listen_addr_.c_str());
  }
  AsyncClientEventListener(const AsyncClientEventListener&) = delete;
  AsyncClientEventListener& operator=(const AsyncClientEventListener&) = delete;

  std::string get_listen_addr() const { return listen_addr_; }

  // On the loop thread, for each accepted connection. The connection lives
  // through its own pending reads; nothing of it is kept here.
  void create_server(std::shared_ptr<Net::LocalSocket> socket, std::weak_ptr<Net::IPoller> poller) {
    Net::PeerCredentials peer;
    if (socket->GetPeerCredentials(peer) != 0) return;
    if (peer.uid != 0 && peer.uid != ::getuid()) return;
    std::shared_ptr<Net::IPoller> strong = poller.lock();
    if (!strong) return;
    // A server's bound: a peer that sends events without reading their
    // acknowledgements is read no further once they hold that much.
    Net::ServerLimits limits;
    limits.max_unsent = Net::kServerUnsentLimit;
    auto transport =
        Net::CreateAsyncServerTransport(socket, std::weak_ptr<Net::IPoller>(strong), limits);
    const CommonFiles::Transport::AsyncTransportWeakP weak(transport);
    std::shared_ptr<Events::Ievent_protocolAsyncHandlers> handler;
    // A handler that tells its connections apart serves each through a
    // handler of its own, which may close that connection.
    if constexpr (requires(Handler& h) { h.ForConnection(weak); })
      handler = handler_->ForConnection(weak);
    else
      handler = std::static_pointer_cast<Events::Ievent_protocolAsyncHandlers>(handler_);
    Events::event_protocol<Loom::protocol::AsyncServer>::Start(weak, handler);
  }

 private:
  std::string listen_addr_;
  bool listening_ = false;
  std::shared_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  std::shared_ptr<Handler> handler_;
};

}  // namespace EventManagerIface
