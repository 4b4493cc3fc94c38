// A local listening socket at which the event manager delivers events: every
// accepted connection gets an event protocol server, all feeding one handler.
//
// The socket may sit in a folder that every user shares (the system's
// temporary folder), so it is made mode 0600 whatever the umask, and only
// root or this process's real user may deliver: a connection from anyone
// else is closed unanswered, so no other user can feed the handler forged
// events. Its folder is resolved once: the socket is bound, narrowed and
// removed through the folder's descriptor, and only while its name still
// holds the socket bound, so that a folder or name swapped meanwhile
// redirects none of it. The real user, not the effective one: a client that raises its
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
#include <utility>

#include "common_files/exception.h"
#include "common_files/folder.h"
#include "event_manager_iface/event_protocol.h"
#include "libnet/acceptor.h"
#include "libnet/async_transport.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"

namespace EventManagerIface {

template <class Handler>
class AsyncClientEventListener {
 public:
  // Listens on a fresh name "<prefix><pid hex><random hex>" in `folder`
  // (Folder::ReserveName) with a backlog of 100 and watches it with
  // `poller`. Throws CommonFiles::SystemException when no name can be had
  // and Net::Error (the socket's error text, with the socket's path) when it
  // cannot listen or be made private.
  AsyncClientEventListener(const std::shared_ptr<Net::IPoller>& poller,
                           CommonFiles::SharedFolder folder, const std::string& prefix,
                           const std::shared_ptr<Handler>& handler)
      : folder_(std::move(folder)), handler_(handler) {
    name_ = folder_->ReserveName(prefix);
    listen_addr_ = folder_->PathOf(name_);
    auto socket = std::make_shared<Net::LocalSocket>(nullptr, -1, -1, -1, false);
    const std::string bound = folder_->Through(name_);
    if (socket->Listen(Net::Net_addr<1>(bound), 100) != 0) {
      // The text names the path a user knows, not the descriptor's.
      std::string text = socket->LastErrStr();
      if (const auto at = text.find(bound); at != std::string::npos)
        text.replace(at, bound.size(), listen_addr_);
      throw Net::Error(text, socket->LastErrno());
    }
    // A peer that connects before the mode is narrowed is still refused by
    // the credential check of create_server. The mode is changed only on
    // the socket this process bound there: a name swapped meanwhile is
    // neither changed nor removed.
    struct stat node {};
    int error = 0;
    if (!folder_->Stat(name_, node))
      error = errno;
    else if (!S_ISSOCK(node.st_mode) || node.st_uid != ::geteuid())
      error = ESTALE;
    else if (!folder_->ChangeMode(name_, 0600, &node)) {
      error = errno;
      (void)folder_->UnlinkIf(name_, node);
    }
    if (error != 0)
      throw Net::Error(
          "chmod(" + listen_addr_ + "): " + CommonFiles::Util::GetErrnoMsg(error), error);
    node_ = node;
    listening_ = true;
    acceptor_ = std::make_shared<Net::Acceptor<Net::LocalSocket>>(
        socket, std::weak_ptr<Net::IPoller>(poller),
        [this](std::shared_ptr<Net::LocalSocket> client, std::weak_ptr<Net::IPoller> from) {
          create_server(std::move(client), std::move(from));
        });
  }

  // The same in the folder at `folder`, opened by the toolkit's rule for
  // links (CommonFiles::Folder::Open); throws its CommonFiles::FolderError
  // as well.
  AsyncClientEventListener(const std::shared_ptr<Net::IPoller>& poller, const std::string& folder,
                           const std::string& prefix, const std::shared_ptr<Handler>& handler)
      : AsyncClientEventListener(
            poller, std::make_shared<const CommonFiles::Folder>(CommonFiles::Folder::Open(folder)),
            prefix, handler) {}

  // Stops accepting and removes the socket file while its name still holds
  // it.
  ~AsyncClientEventListener() {
    acceptor_.reset();
    if (listening_) (void)folder_->UnlinkIf(name_, node_);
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
  const CommonFiles::SharedFolder folder_;
  std::string name_;         // in the folder
  std::string listen_addr_;  // "<folder's path>/<name>"
  struct stat node_ {};      // the socket bound there
  bool listening_ = false;
  std::shared_ptr<Net::Acceptor<Net::LocalSocket>> acceptor_;
  std::shared_ptr<Handler> handler_;
};

}  // namespace EventManagerIface
