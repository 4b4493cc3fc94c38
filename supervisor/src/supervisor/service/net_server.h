// The listening side of the main supervisor's control interface: local
// listening sockets and a fixed number of worker threads, each with a poll
// loop of its own that accepts on every listening socket and serves what it
// accepted. What a connection carries is the connect callback's business.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libnet/acceptor.h"
#include "libnet/address.h"
#include "libnet/local_socket.h"
#include "libnet/poll_loop.h"

namespace Loom {

class CNetServer {
 public:
  // Called on the accepting worker's thread with the accepted connection and
  // that worker's loop.
  typedef std::function<void(std::shared_ptr<Net::LocalSocket>, std::weak_ptr<Net::IPoller>)>
      ConnectCallback;
  typedef std::function<void(const std::string&)> ErrorCallback;
  typedef std::function<void()> UnknownErrorCallback;
  typedef std::function<void(std::weak_ptr<Net::IPoller>)> ManagerCreatedCallback;

  // Creates, binds and listens on one socket per address (nothing is
  // accepted before StartThreads). Throws Net::Error "empty vector of
  // addresses", or with the socket's error text ("Cannot bind to address
  // ...") when one cannot listen; the sockets made before it are closed.
  // Each worker's acceptors keep to `limits` (libnet/acceptor.h): a cap on
  // its open connections, a pause when descriptors run out.
  CNetServer(const std::vector<Net::Net_addr<1>>& addresses, ConnectCallback on_connect,
             ErrorCallback on_error, UnknownErrorCallback on_unknown_error, unsigned workers,
             int backlog, ManagerCreatedCallback on_manager_created = {},
             Net::AcceptorLimits limits = {});
  // ShutdownThreads, JoinThreads when running; the listening sockets close,
  // their files stay.
  ~CNetServer();
  CNetServer(const CNetServer&) = delete;
  CNetServer& operator=(const CNetServer&) = delete;

  // Throws Net::Error "Already is running" when the workers run.
  void StartThreads();
  // Asks every worker's loop to shut down (a loop ends once none of its
  // connections has anything left to write); returns at once. A worker that
  // has not made its loop yet ends without serving. Any thread.
  void ShutdownThreads();
  // Waits for every worker. Throws Net::Error "haven`t been starterd" when
  // the workers are not running.
  void JoinThreads();

 private:
  // Body of worker `index`: its loop with one acceptor per listening socket.
  // An error out of the loop ends the worker after one error callback.
  int process_thread(unsigned index);

  std::vector<Net::LocalSocketP> listen_sockets_;
  ConnectCallback on_connect_;
  ErrorCallback on_error_;
  UnknownErrorCallback on_unknown_error_;
  int backlog_;
  bool running_ = false;  // the starting thread's only

  std::mutex managers_mutex_;
  std::vector<std::shared_ptr<Net::Manager>> managers_;  // GUARDED_BY(managers_mutex_)
  bool shutdown_ = false;                                // GUARDED_BY(managers_mutex_)

  unsigned workers_;
  std::vector<std::thread> threads_;
  ManagerCreatedCallback on_manager_created_;
  Net::AcceptorLimits limits_;
};

}  // namespace Loom
