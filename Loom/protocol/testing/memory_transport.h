// Test double of a blocking transport: records every payload sent and hands
// out scripted answers, one per Recv.
#pragma once

#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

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

// Bytes from hex text; blanks and '|' are ignored.
inline std::vector<unsigned char> FromHex(const std::string& hex) {
  std::vector<unsigned char> out;
  int digits = 0;
  unsigned value = 0;
  for (char c : hex) {
    if (c == ' ' || c == '|' || c == '\n') continue;
    value = value * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
    if (++digits == 2) {
      out.push_back(static_cast<unsigned char>(value));
      digits = 0;
      value = 0;
    }
  }
  return out;
}

}  // namespace testing
}  // namespace protocol
}  // namespace Loom
