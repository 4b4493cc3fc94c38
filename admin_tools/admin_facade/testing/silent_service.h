// Tests only: a local socket that takes connections and never answers, as a
// hung service does (the kernel accepts into the listener's queue; nobody
// reads). Closed when the object goes.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "libnet/address.h"
#include "libnet/local_socket.h"

namespace admin_facade_testing {

class SilentService {
 public:
  // Throws std::runtime_error when the socket cannot be made at `path`.
  explicit SilentService(std::string path) : path_(std::move(path)) {
    if (listener_.Listen(Net::Net_addr<1>(path_), 4) != 0)
      throw std::runtime_error("no silent service at " + path_ + ": " + listener_.LastErrStr());
  }
  SilentService(const SilentService&) = delete;
  SilentService& operator=(const SilentService&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  Net::LocalSocket listener_;
};

}  // namespace admin_facade_testing
