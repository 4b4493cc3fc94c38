// Test double of an asynchronous transport: a receive waits until the test
// delivers a packet (or delivers at once when packets are pending), sends are
// recorded and completed with a chosen outcome, at once or, with hold_sends,
// when the test says so.
#pragma once

#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common_files/transport/async_transport.h"

namespace Loom {
namespace protocol {
namespace testing {

class MemoryAsyncTransport : public CommonFiles::Transport::IAsyncTransport {
 public:
  typedef std::vector<unsigned char> Bytes;

  void AsyncSend(CommonFiles::Transport::ByteRange payload, SendCallback done) override {
    CommonFiles::Transport::Error outcome;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!throw_on_send.empty()) throw std::runtime_error(throw_on_send);
      sent.emplace_back(payload.first, payload.second);
      outcome = send_outcome;
      if (hold_sends) {
        held_sends_.push_back(std::move(done));
        return;
      }
    }
    done(outcome);
  }

  // Completes the oldest held send with `outcome`; false when none is held.
  bool CompleteSend(const CommonFiles::Transport::Error& outcome = {}) {
    SendCallback done;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (held_sends_.empty()) return false;
      done = std::move(held_sends_.front());
      held_sends_.pop_front();
    }
    if (done) done(outcome);
    return true;
  }

  void AsyncRecv(RecvCallback on_packet) override {
    std::unique_lock<std::mutex> guard(mutex_);
    ++receives;
    if (pending_.empty()) {
      waiting_ = std::move(on_packet);
      return;
    }
    Bytes packet = std::move(pending_.front());
    pending_.pop_front();
    guard.unlock();
    on_packet(CommonFiles::Transport::Error(), {packet.data(), packet.data() + packet.size()});
  }

  void Shutdown() override {
    std::lock_guard<std::mutex> guard(mutex_);
    shut_down = true;
  }
  // Records the abort; held sends and the receive stay for the test to end.
  void Abort() override {
    std::lock_guard<std::mutex> guard(mutex_);
    shut_down = true;
    aborted = true;
  }

  // Hands a packet to the outstanding receive, or keeps it for the next one.
  void Deliver(const Bytes& packet) {
    std::unique_lock<std::mutex> guard(mutex_);
    if (!waiting_) {
      pending_.push_back(packet);
      return;
    }
    RecvCallback callback = std::move(waiting_);
    waiting_ = nullptr;
    guard.unlock();
    callback(CommonFiles::Transport::Error(), {packet.data(), packet.data() + packet.size()});
  }

  // Fails the outstanding receive.
  void Fail(const CommonFiles::Transport::Error& error) {
    std::unique_lock<std::mutex> guard(mutex_);
    RecvCallback callback = std::move(waiting_);
    waiting_ = nullptr;
    guard.unlock();
    if (callback) callback(error, {nullptr, nullptr});
  }

  bool Receiving() {
    std::lock_guard<std::mutex> guard(mutex_);
    return static_cast<bool>(waiting_);
  }

  std::vector<Bytes> sent;
  CommonFiles::Transport::Error send_outcome;
  bool hold_sends = false;
  // When set, AsyncSend throws std::runtime_error with this text and takes
  // nothing.
  std::string throw_on_send;
  bool shut_down = false;
  bool aborted = false;
  int receives = 0;

 private:
  std::mutex mutex_;
  RecvCallback waiting_;
  std::deque<Bytes> pending_;
  std::deque<SendCallback> held_sends_;
};

}  // namespace testing
}  // namespace protocol
}  // namespace Loom
