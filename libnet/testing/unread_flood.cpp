#include "libnet/testing/unread_flood.h"

#include <linux/sockios.h>
#include <malloc.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "common_files/folder.h"
#include "common_files/testing/bounded_wait.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define HALVGARD_SANITIZER_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HALVGARD_SANITIZER_HEAP 1
#endif
#ifdef HALVGARD_SANITIZER_HEAP
// The sanitizers' runtimes define it (sanitizer/allocator_interface.h, which
// not every compiler installs).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace Net {
namespace testing {

std::size_t HeapInUse() {
#ifdef HALVGARD_SANITIZER_HEAP
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

namespace {

// A connected local stream socket, or std::runtime_error.
CommonFiles::Descriptor Connect(const std::string& path) {
  CommonFiles::Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw std::runtime_error("path too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("connect " + path + ": " + std::strerror(errno));
  return fd;
}

// Bytes sent on `fd` that the peer has not read yet.
int Unread(int fd) {
  int queued = 0;
  if (::ioctl(fd, SIOCOUTQ, &queued) != 0)
    throw std::runtime_error(std::string("SIOCOUTQ: ") + std::strerror(errno));
  return queued;
}

}  // namespace

std::string RoundTrip(const std::string& path, const std::string& request) {
  const CommonFiles::Descriptor client = Connect(path);
  for (std::size_t done = 0; done < request.size();) {
    const ssize_t n = ::send(client.get(), request.data() + done, request.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::string("send: ") + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
  std::string answer;
  for (;;) {
    if (answer.size() >= 4) {
      const auto* field = reinterpret_cast<const unsigned char*>(answer.data());
      const std::size_t length = (std::size_t{field[0]} << 24) | (std::size_t{field[1]} << 16) |
                                 (std::size_t{field[2]} << 8) | field[3];
      if (answer.size() >= 4 + length) return answer.substr(0, 4 + length);
    }
    pollfd ready{client.get(), POLLIN, 0};
    const int waited = ::poll(&ready, 1, static_cast<int>(CommonFiles::testing::kTestWaitLimit.count()));
    if (waited < 0 && errno == EINTR) continue;
    if (waited <= 0) throw std::runtime_error("no answer from " + path);
    char chunk[4096];
    const ssize_t n = ::read(client.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the server at " + path + " closed without an answer");
    answer.append(chunk, static_cast<std::size_t>(n));
  }
}

FloodOutcome FloodUnread(const std::string& path, const std::string& request, std::size_t count,
                         const std::function<void()>& serve_other) {
  FloodOutcome outcome;
  const std::size_t start = HeapInUse();
  auto note = [&] {
    const std::size_t now = HeapInUse();
    if (now > start && now - start > outcome.most_held) outcome.most_held = now - start;
  };
  const CommonFiles::Descriptor flood = Connect(path);
  // Several requests per write, a few KB: the flood keeps up with the
  // server, and each write stays one small buffer of the socket, which the
  // server's next read takes whole (a buffer read only in part still counts
  // as unread).
  const std::size_t per_write = std::max<std::size_t>(1, 4096 / request.size());
  std::string batch;
  for (std::size_t i = 0; i < per_write; ++i) batch += request;
  std::size_t left_bytes = count * request.size();
  std::size_t offset = 0;  // into the batch, of the next byte to send
  while (left_bytes > 0) {
    const std::size_t size = std::min(left_bytes, batch.size() - offset);
    const ssize_t sent =
        ::send(flood.get(), batch.data() + offset, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      left_bytes -= static_cast<std::size_t>(sent);
      offset = (offset + static_cast<std::size_t>(sent)) % batch.size();
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && errno != EAGAIN)
      throw std::runtime_error(std::string("send: ") + std::strerror(errno));
    // The socket is full. A server that still reads this connection reads
    // some of it while it serves the other one: its poll finds both ready.
    const int before = Unread(flood.get());
    serve_other();
    note();
    pollfd ready{flood.get(), POLLOUT, 0};
    if (Unread(flood.get()) == before && ::poll(&ready, 1, 0) == 0) {
      serve_other();  // a second pass, for a read that was under way
      note();
      if (Unread(flood.get()) == before && ::poll(&ready, 1, 0) == 0) {
        outcome.stalled = true;
        break;
      }
    }
  }
  outcome.sent = count - (left_bytes + request.size() - 1) / request.size();
  serve_other();
  note();
  return outcome;
}

}  // namespace testing
}  // namespace Net
