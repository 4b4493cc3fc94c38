/*
 * Opens the listening sockets in the constructor, then serves them from worker threads that each
 * run a poll loop of their own with one acceptor per socket. The workers share the sockets but not
 * the loops. managers_ and shutdown_ change under one mutex, which is how a stop request reaches
 * both the workers that have published a loop and those still starting. The usual order is
 * StartThreads, ShutdownThreads, JoinThreads; joining without a shutdown waits until the workers
 * end by themselves.
 */
#include "supervisor/src/supervisor/service/net_server.h"

#include "common_files/transport/error.h"
#include "libnet/acceptor.h"
#include "libnet/error.h"

namespace Loom {

CNetServer::CNetServer(const std::vector<Net::Net_addr<1>>& addresses, ConnectCallback on_connect,
                       ErrorCallback on_error, UnknownErrorCallback on_unknown_error,
                       unsigned workers, int backlog, ManagerCreatedCallback on_manager_created,
                       Net::AcceptorLimits limits)
    : on_connect_(std::move(on_connect)),
      on_error_(std::move(on_error)),
      on_unknown_error_(std::move(on_unknown_error)),
      backlog_(backlog),
      managers_(workers),
      workers_(workers),
      on_manager_created_(std::move(on_manager_created)),
      limits_(limits) {
  if (addresses.empty()) throw Net::Error("empty vector of addresses");
  for (const Net::Net_addr<1>& address : addresses) {
    auto socket = std::make_shared<Net::LocalSocket>();
    if (socket->Listen(address, backlog_) != 0) throw Net::Error(socket->LastErrStr());
    listen_sockets_.push_back(socket);
  }
}

CNetServer::~CNetServer() {
  ShutdownThreads();
  // JoinThreads throws when nothing runs, so a server never started or already joined skips it.
  if (running_) {
    try {
      JoinThreads();
    } catch (...) {
      // Nothing to report to from a destructor.
    }
  }
}

void CNetServer::StartThreads() {
  if (running_) throw Net::Error("Already is running");
  {
    std::lock_guard<std::mutex> lock(managers_mutex_);
    shutdown_ = false;
  }
  threads_.clear();
  for (unsigned i = 0; i < workers_; ++i)
    threads_.emplace_back([this, i] { process_thread(i); });
  running_ = true;
}

void CNetServer::ShutdownThreads() {
  std::vector<std::shared_ptr<Net::Manager>> loops;
  {
    std::lock_guard<std::mutex> lock(managers_mutex_);
    shutdown_ = true;
    // Slots of workers that have not published a loop yet are null. Copying the pointers keeps the
    // loops alive and lets Shutdown run without the mutex held.
    loops = managers_;
  }
  for (const auto& loop : loops)
    if (loop) loop->Shutdown();
}

void CNetServer::JoinThreads() {
  if (!running_) throw Net::Error("haven`t been starterd");
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
  running_ = false;
}

int CNetServer::process_thread(unsigned index) {
  try {
    auto loop = std::make_shared<Net::Manager>();
    {
      std::lock_guard<std::mutex> lock(managers_mutex_);
      // Checked under the same lock that publishes the loop: either ShutdownThreads finds the loop
      // in managers_, or the worker sees the flag here and leaves.
      if (shutdown_) return 0;
      managers_[index] = loop;
    }
    if (on_manager_created_) on_manager_created_(loop);
    std::vector<std::unique_ptr<Net::Acceptor<Net::LocalSocket>>> acceptors;
    for (const Net::LocalSocketP& socket : listen_sockets_)
      acceptors.push_back(
          std::make_unique<Net::Acceptor<Net::LocalSocket>>(socket, loop, on_connect_, limits_));
    loop->Start(false);
  } catch (const CommonFiles::Transport::Error& e) {
    if (on_error_) on_error_(e.Str());
  } catch (const std::exception& e) {
    if (on_error_) on_error_(e.what());
  } catch (...) {
    if (on_unknown_error_) on_unknown_error_();
  }
  return 0;
}

}  // namespace Loom
