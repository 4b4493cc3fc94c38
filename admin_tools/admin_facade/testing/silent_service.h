// Tests only: a local socket that takes connections and never answers, as a
// hung service does (the kernel accepts into the listener's queue; nobody
// reads). Closed when the object goes.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace admin_facade_testing {

class SilentService {
 public:
  // Throws std::runtime_error when the socket cannot be made at `path`.
  explicit SilentService(std::string path) : path_(std::move(path)) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0) {
      if (listener_ >= 0) ::close(listener_);
      throw std::runtime_error("no silent service at " + path_);
    }
  }
  ~SilentService() { ::close(listener_); }
  SilentService(const SilentService&) = delete;
  SilentService& operator=(const SilentService&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int listener_ = -1;
};

}  // namespace admin_facade_testing
