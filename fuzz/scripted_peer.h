// A peer that answers every request of a blocking client from fuzz input,
// for the targets that feed a service's answers to a client's decoding
// without a socket. Each answer takes from the input, in order: one status
// byte (0xF0 to 0xFF a failed status 0 to 15, anything else success), a
// 2-byte length and that many payload bytes (fewer when the input ends),
// behind a header that matches the request: the answer type of the request's
// type and its command identifier. With the input used up the peer hangs up,
// as a socket transport reports the end of data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common_files/transport/error.h"
#include "common_files/transport/sync_transport.h"
#include "fuzz/fuzz_target.h"

namespace fuzz {

class ScriptedPeer : public CommonFiles::Transport::ISyncTransport {
 public:
  explicit ScriptedPeer(Input& in) : in_(in) {}

  void Send(CommonFiles::Transport::ByteRange request) override {
    const auto field = [&](std::size_t at, std::size_t width) {
      std::uint64_t value = 0;
      for (std::size_t i = 0; i < width && request.first + at + i < request.second; ++i)
        value |= static_cast<std::uint64_t>(request.first[at + i]) << (8 * i);
      return value;
    };
    type_ = static_cast<std::uint32_t>(field(0, 4));
    // Commands and events carry their identifier at 28, IPC requests at 4.
    id_ = field(type_ < 2 ? 28 : 4, 8);
  }

  CommonFiles::Transport::ByteRange Recv() override {
    if (in_.Left() == 0)
      throw CommonFiles::Transport::Error(CommonFiles::Transport::ErrorReason::PeerClosed);
    const std::uint8_t status_byte = in_.Byte();
    const std::uint32_t status = status_byte >= 0xF0 ? status_byte - 0xF0u : 0;
    std::size_t length = in_.Number<std::uint16_t>();
    answer_.clear();
    const auto put = [&](std::uint64_t value, std::size_t width) {
      for (std::size_t i = 0; i < width; ++i)
        answer_.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    put(type_ + 4, 4);
    put(id_, 8);
    put(0, 8);
    put(status, 4);
    for (; length > 0 && in_.Left() > 0; --length) answer_.push_back(in_.Byte());
    return {answer_.data(), answer_.data() + answer_.size()};
  }

 private:
  Input& in_;
  std::uint32_t type_ = 0;
  std::uint64_t id_ = 0;
  std::vector<unsigned char> answer_;
};

}  // namespace fuzz
