// The system calls of the networking library that can be interrupted, each
// restarted on EINTR here (CommonFiles::RetryEintr) so that no caller sees
// it.
#pragma once

#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/types.h>

#include "common_files/folder.h"

namespace Net {
namespace detail {

using CommonFiles::RetryEintr;

// read(2).
ssize_t read_fd(int fd, void* buffer, size_t n);

// Whether the calling thread may run on one processor only (its affinity
// allows no other, or the machine has no other); false when that cannot be
// told.
bool on_one_processor();

// write(2) that never raises SIGPIPE: the signal is blocked for this thread
// during the call and a SIGPIPE the call raised is taken back before it is
// unblocked. The process's signal dispositions are not touched.
ssize_t write_fd(int fd, const void* data, size_t n);

// writev(2), without SIGPIPE as write_fd.
ssize_t writev_fd(int fd, const iovec* vectors, int count);

// sendmsg(2) of the vectors with MSG_NOSIGNAL: one system call for a header
// and its payload, and a peer that has gone gives EPIPE.
ssize_t sendv_fd(int fd, const iovec* vectors, int count);

// send(2)/sendto(2) with MSG_NOSIGNAL: a peer that has gone gives EPIPE.
ssize_t send_fd(int fd, const void* data, size_t n, const sockaddr* to, socklen_t to_size);

// recvfrom(2).
ssize_t recv_fd(int fd, void* buffer, size_t n, sockaddr* from, socklen_t* from_size);

// poll(2) of one descriptor. An interrupted wait goes on for what remains of
// `milliseconds` (-1: no limit). Returns poll's result.
int poll_fd(int fd, short events, int milliseconds);

// connect(2). A connect interrupted by a signal goes on in the kernel; this
// waits for it and returns its outcome (0, or -1 with errno).
int connect_fd(int fd, const sockaddr* address, socklen_t size);

// accept4(2) with SOCK_CLOEXEC, and SOCK_NONBLOCK unless `blocking`; the
// peer's address is dropped.
int accept_fd(int fd, bool blocking);

}  // namespace detail
}  // namespace Net
