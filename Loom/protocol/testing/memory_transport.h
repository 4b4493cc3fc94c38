// Test double of a blocking transport: records every payload sent and hands
// out scripted answers, one per Recv.
#pragma once

#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "common_files/testing/hex.h"
#include "common_files/transport/sync_transport.h"

namespace Loom {
namespace protocol {
namespace testing {

class MemoryTransport : public CommonFiles::Transport::ISyncTransport {
 public:
  typedef std::vector<unsigned char> Bytes;

  void Send(CommonFiles::Transport::ByteRange payload) override {
    std::lock_guard<std::mutex> guard(mutex_);
    sent.emplace_back(payload.first, payload.second);
  }

  CommonFiles::Transport::ByteRange Recv() override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (answers.empty()) throw std::runtime_error("no scripted answer");
    current_ = answers.front();
    answers.pop_front();
    return {current_.data(), current_.data() + current_.size()};
  }

  std::vector<Bytes> sent;
  std::deque<Bytes> answers;

 private:
  std::mutex mutex_;
  Bytes current_;
};

// The protocol tests write their expected bytes as hex text.
using CommonFiles::testing::FromHex;

}  // namespace testing
}  // namespace protocol
}  // namespace Loom
