// Socket addresses: Net_addr<1> a local (UNIX-domain) address, Net_addr<2> an
// IPv4 address that may be empty.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace Net {

template <int Kind>
class Net_addr;

// Exactly the system's sockaddr_un: family AF_UNIX and a NUL-padded path of
// up to 108 bytes. A path of exactly 108 bytes fills the field and has no
// terminating NUL, which the kernel accepts with the full address size.
template <>
class Net_addr<1> {
 public:
  // Longest path the address holds.
  static constexpr std::size_t kMaxPathLength = sizeof(sockaddr_un::sun_path);

  // An AF_UNIX address with an empty path (a target for SockName).
  Net_addr();
  // Throws Net::Error (ENAMETOOLONG) for a path longer than kMaxPathLength,
  // which would name a different socket if it were cut, and (EINVAL) for a
  // null path.
  Net_addr(const char* path);
  Net_addr(const std::string& path);
  Net_addr& operator=(const sockaddr_un& address);

  // The full size of the structure, whatever the path's length.
  socklen_t size() const { return sizeof address_; }
  operator const sockaddr*() const { return reinterpret_cast<const sockaddr*>(&address_); }
  operator const sockaddr_un&() const { return address_; }
  // The path, without the padding.
  std::string path() const;

 private:
  void Init(const char* path, std::size_t length);

  sockaddr_un address_;
};

// The system's sockaddr_in, or nothing: an empty address passes a null
// address of size 0 to the calls that take one.
template <>
class Net_addr<2> {
 public:
  Net_addr();  // empty
  Net_addr& operator=(const sockaddr_in& address);

  bool empty() const { return empty_; }
  socklen_t size() const { return empty_ ? 0 : sizeof address_; }
  operator const sockaddr*() const {
    return empty_ ? nullptr : reinterpret_cast<const sockaddr*>(&address_);
  }
  operator sockaddr*() { return empty_ ? nullptr : reinterpret_cast<sockaddr*>(&address_); }
  operator const sockaddr_in&() const { return address_; }
  explicit operator const in_addr&() const { return address_.sin_addr; }
  // The port in network byte order, 0 when empty.
  explicit operator short() const { return empty_ ? 0 : static_cast<short>(address_.sin_port); }

 private:
  sockaddr_in address_;
  bool empty_ = true;
};

}  // namespace Net
