/*
 * Carries peer addresses around Fd_IO's calls, which take none: Read and AsyncWrite park the
 * address in a member, and read_data and write_data pass it to the system call.
 */
#include "libnet/udp_socket.h"

#include <arpa/inet.h>

#include "libnet/detail/syscall.h"
#include "libnet/socket_common.h"

namespace Net {

int UdpSocket::Create() {
  reset_errno();
  Close();
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    fail_with_errno("Cannot create socket: ");
    return 4;
  }
  adopt_fd(fd);
  // A descriptor that cannot take both modes is closed, not left half set up.
  if (CloseExec(true) != 0 || (!IsBlocking() && Block(false) != 0)) {
    Close();
    return 4;
  }
  return 0;
}

int UdpSocket::Bind(const Net_addr<2>& address) {
  if (::bind(get_fd(), address, address.size()) != 0) {
    fail_with_errno("Cannot bind to address " +
                    socket_helpers<sockaddr_in>::error_addr(address) + " : ");
    return 4;
  }
  return 0;
}

int UdpSocket::Read(MemBuff buffer, int count, Net_addr<2>& sender) {
  // Clears sender_ on every exit, exceptions included, so that a later plain read finds no
  // dangling pointer.
  struct Reset {
    Net_addr<2>*& target;
    ~Reset() { target = nullptr; }
  } reset{sender_};
  sender_ = &sender;
  // Cast directly, a count of -1 would become 4294967295; it reads as 0 instead.
  return Fd_IO::Read(buffer, count < 0 ? 0u : static_cast<unsigned int>(count));
}

int UdpSocket::AsyncWrite(MemBuff buffer, const Net_addr<2>& destination, bool& done) {
  destination_ = destination;
  return Fd_IO::AsyncWrite(buffer, done);
}

ssize_t UdpSocket::read_data(char* buffer, unsigned int n) {
  // Null during a plain Fd_IO read.
  if (sender_ == nullptr || sender_->empty())
    return detail::recv_fd(get_fd(), buffer, n, nullptr, nullptr);
  socklen_t size = sender_->size();
  return detail::recv_fd(get_fd(), buffer, n, *sender_, &size);
}

ssize_t UdpSocket::write_data(const char* data, unsigned int n) {
  return detail::send_fd(get_fd(), data, n, destination_, destination_.size());
}

}  // namespace Net
