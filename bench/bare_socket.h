// Bare local stream sockets for the benchmarks' baselines: the same bytes
// as a protocol exchange with nothing of the protocol. Each helper aborts
// the benchmark on a socket that cannot be made (a baseline that does not
// run measures nothing).
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace bench {

inline int Listen(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ::unlink(path.c_str());
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0)
    std::abort();
  return fd;
}

inline int Connect(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    std::abort();
  return fd;
}

inline bool ReadFull(int fd, char* p, std::size_t n) {
  while (n) {
    ssize_t r = ::read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

inline bool WriteFull(int fd, const char* p, std::size_t n) {
  while (n) {
    ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

// A server that answers every request of `request` bytes with `answer`
// bytes: one blocking thread per connection, or one thread polling all.
class BareServer {
 public:
  enum Kind { ThreadPerConnection, SingleThreadPoll };

  BareServer(Kind kind, const std::string& path, std::size_t request, std::size_t answer)
      : path_(path), request_(request), answer_(answer, 'a'), listener_(Listen(path)) {
    thread_ = std::thread([this, kind] { kind == SingleThreadPoll ? Poll() : Accept(); });
  }
  ~BareServer() {
    stop_.store(true);
    ::close(Connect(path_));  // ends a waiting accept or poll
    thread_.join();
    for (auto& t : workers_) t.join();
    ::close(listener_);
  }
  const std::string& path() const { return path_; }

 private:
  void Accept() {
    for (;;) {
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0 || stop_.load()) {
        if (fd >= 0) ::close(fd);
        return;
      }
      workers_.emplace_back([this, fd] {
        std::vector<char> in(request_);
        while (ReadFull(fd, in.data(), request_) && WriteFull(fd, answer_.data(), answer_.size())) {
        }
        ::close(fd);
      });
    }
  }

  void Poll() {
    struct Connection {
      std::size_t got = 0;
    };
    std::vector<pollfd> set{{listener_, POLLIN, 0}};
    std::vector<Connection> state{{}};
    std::vector<char> in(64 * 1024);
    while (!stop_.load()) {
      if (::poll(set.data(), set.size(), -1) <= 0) continue;
      if (set[0].revents & POLLIN) {
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          set.push_back({fd, POLLIN, 0});
          state.push_back({});
        }
      }
      for (std::size_t i = 1; i < set.size(); ++i) {
        if (!(set[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t r = ::read(set[i].fd, in.data(), request_ - state[i].got);
        if (r <= 0) {
          ::close(set[i].fd);
          set.erase(set.begin() + static_cast<long>(i));
          state.erase(state.begin() + static_cast<long>(i));
          --i;
          continue;
        }
        state[i].got += static_cast<std::size_t>(r);
        if (state[i].got < request_) continue;
        state[i].got = 0;
        // Small answers: the socket takes them whole.
        WriteFull(set[i].fd, answer_.data(), answer_.size());
      }
    }
    for (std::size_t i = 1; i < set.size(); ++i) ::close(set[i].fd);
  }

  std::string path_;
  std::size_t request_;
  std::string answer_;
  int listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<std::thread> workers_;
};

}  // namespace bench
