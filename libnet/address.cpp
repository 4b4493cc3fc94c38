/*
 * Fills the system's socket address structures for local and IPv4 addresses. The local
 * constructors vet their input and pass it to Init, which checks the length and copies the bytes.
 */
#include "libnet/address.h"

#include <cerrno>
#include <cstring>

#include "libnet/error.h"

namespace Net {

Net_addr<1>::Net_addr() { Init("", 0); }

Net_addr<1>::Net_addr(const char* path) {
  if (path == nullptr) throw Error("Local socket path is null", EINVAL);
  Init(path, std::strlen(path));
}

Net_addr<1>::Net_addr(const std::string& path) {
  // Init would copy an embedded NUL, and path() would then return only "a" for "a\0b".
  if (path.find('\0') != std::string::npos)
    throw Error("Local socket path contains a NUL byte", EINVAL);
  Init(path.c_str(), path.size());
}

void Net_addr<1>::Init(const char* path, std::size_t length) {
  if (length > kMaxPathLength)
    throw Error("Local socket path too long (" + std::to_string(length) + " bytes, at most " +
                    std::to_string(kMaxPathLength) + "): " + std::string(path, length),
                ENAMETOOLONG);
  // Zeroing first provides the padding: a 9-byte path is followed by 99 NULs.
  std::memset(&address_, 0, sizeof address_);
  address_.sun_family = AF_UNIX;
  std::memcpy(address_.sun_path, path, length);
}

Net_addr<1>& Net_addr<1>::operator=(const sockaddr_un& address) {
  address_ = address;
  return *this;
}

std::string Net_addr<1>::path() const {
  // The bound matters for a 108-byte path, which has no NUL to stop at.
  return std::string(address_.sun_path, strnlen(address_.sun_path, kMaxPathLength));
}

Net_addr<2>::Net_addr() { std::memset(&address_, 0, sizeof address_); }

Net_addr<2>& Net_addr<2>::operator=(const sockaddr_in& address) {
  address_ = address;
  empty_ = false;
  return *this;
}

}  // namespace Net
