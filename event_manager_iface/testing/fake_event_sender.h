// Tests only: plays the event manager on one connection. It writes raw framed
// requests (well-formed or not) to a listening event receiver and reads the
// answers, byte by byte as the wire carries them, so tests need none of the
// code under test to talk to it.
//
// Request (after the 4-byte big-endian packet length), little-endian header:
//   type:u32 (0 command, 1 event, 2 IPC command, 3 IPC event)
//   commands and events: protocol:u64 task:u64 runtime_task:u64 id:u64 unique:u64
//   IPC requests:        id:u64 unique:u64
//   then the payload container's bytes
// Answer: type:u32 id:u64 unique:u64 status:u32, then an optional container.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Loom/protocol/payload.h"
#include "common_files/transport/packet_framing.h"

namespace EventManagerIface {
namespace testing {

struct Answer {
  std::uint32_t type = 0;
  std::uint64_t id = 0;
  std::uint64_t unique_id = 0;
  std::uint32_t status = 0;
  std::vector<unsigned char> payload;
};

class FakeEventSender {
 public:
  // Connects to the local socket at `path`; throws std::runtime_error.
  explicit FakeEventSender(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) throw std::runtime_error("path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
      throw std::runtime_error("connect to " + path + " failed");
  }
  ~FakeEventSender() { Close(); }
  FakeEventSender(const FakeEventSender&) = delete;
  FakeEventSender& operator=(const FakeEventSender&) = delete;

  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  // The bytes of a payload written with the wire strategy.
  template <class T>
  static std::vector<unsigned char> Payload(const T& value) {
    auto c = Loom::protocol::create_container();
    Loom::protocol::def_serialize(value, c);
    std::vector<unsigned char> bytes;
    c->GetBinary(bytes, false);
    return bytes;
  }

  void SendEvent(std::uint64_t protocol, std::uint64_t id, std::uint64_t task,
                 std::uint64_t runtime_task, std::uint64_t unique_id,
                 const std::vector<unsigned char>& payload) {
    SendRequest(1, protocol, id, task, runtime_task, unique_id, payload);
  }
  void SendCommand(std::uint64_t protocol, std::uint64_t id, std::uint64_t unique_id) {
    SendRequest(0, protocol, id, 0, 0, unique_id, {});
  }
  // IPC command (type 2) or IPC event (type 3).
  void SendIPC(std::uint32_t type, std::uint64_t id, std::uint64_t unique_id) {
    std::vector<unsigned char> message;
    Put32(message, type);
    Put64(message, id);
    Put64(message, unique_id);
    SendPacket(message);
  }
  // The message of an event (type 1) or command (type 0), unframed.
  static std::vector<unsigned char> Request(std::uint32_t type, std::uint64_t protocol,
                                            std::uint64_t id, std::uint64_t task,
                                            std::uint64_t runtime_task, std::uint64_t unique_id,
                                            const std::vector<unsigned char>& payload) {
    std::vector<unsigned char> message;
    Put32(message, type);
    Put64(message, protocol);
    Put64(message, task);
    Put64(message, runtime_task);
    Put64(message, id);
    Put64(message, unique_id);
    message.insert(message.end(), payload.begin(), payload.end());
    return message;
  }
  // Bytes as they are, no framing added.
  void SendRaw(const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t w = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (w <= 0) throw std::runtime_error("send failed");
      done += static_cast<std::size_t>(w);
    }
  }
  // `message` framed as one packet: its length field, then its bytes.
  static std::vector<unsigned char> Packet(const std::vector<unsigned char>& message) {
    std::vector<unsigned char> packet(CommonFiles::Transport::kPacketLengthFieldSize);
    CommonFiles::Transport::PutPacketLength(static_cast<std::uint32_t>(message.size()),
                                            packet.data());
    packet.insert(packet.end(), message.begin(), message.end());
    return packet;
  }
  void SendPacket(const std::vector<unsigned char>& message) {
    const std::vector<unsigned char> packet = Packet(message);
    std::size_t done = 0;
    while (done < packet.size()) {
      const ssize_t w = ::send(fd_, packet.data() + done, packet.size() - done, MSG_NOSIGNAL);
      if (w <= 0) throw std::runtime_error("send failed");
      done += static_cast<std::size_t>(w);
    }
  }

  // The next answer; nothing when the peer closed or none came within the
  // deadline (`waited_for` says what the test expected, for the failure).
  std::optional<Answer> Receive(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    std::vector<unsigned char> length(CommonFiles::Transport::kPacketLengthFieldSize);
    if (!ReadExactly(length, deadline)) return std::nullopt;
    const std::uint32_t n = CommonFiles::Transport::GetPacketLength(length.data());
    std::vector<unsigned char> message(n);
    if (!ReadExactly(message, deadline) || n < 24) return std::nullopt;
    Answer a;
    a.type = Get32(&message[0]);
    a.id = Get64(&message[4]);
    a.unique_id = Get64(&message[12]);
    a.status = Get32(&message[20]);
    a.payload.assign(message.begin() + 24, message.end());
    return a;
  }

  // True when the receiver closed the connection within the deadline. A
  // local socket closed with what this side sent still unread reads as
  // ECONNRESET rather than the end of the stream: closed too.
  bool PeerClosed(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(deadline.count())) <= 0) return false;
    unsigned char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, 0);
    return n == 0 || (n < 0 && errno == ECONNRESET);
  }

 private:
  void SendRequest(std::uint32_t type, std::uint64_t protocol, std::uint64_t id, std::uint64_t task,
                   std::uint64_t runtime_task, std::uint64_t unique_id,
                   const std::vector<unsigned char>& payload) {
    SendPacket(Request(type, protocol, id, task, runtime_task, unique_id, payload));
  }

  bool ReadExactly(std::vector<unsigned char>& out, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    std::size_t done = 0;
    while (done < out.size()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      const ssize_t r = ::recv(fd_, out.data() + done, out.size() - done, 0);
      if (r <= 0) return false;
      done += static_cast<std::size_t>(r);
    }
    return true;
  }

  static void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  static void Put64(std::vector<unsigned char>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  static std::uint32_t Get32(const unsigned char* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
  }
  static std::uint64_t Get64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
  }

  int fd_ = -1;
};

}  // namespace testing
}  // namespace EventManagerIface
