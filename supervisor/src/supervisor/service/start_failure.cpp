#include "supervisor/src/supervisor/service/start_failure.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace Loom {
namespace Supervisor {

namespace {

// One line of a reason: a path and the system's text fit many times over.
constexpr std::size_t kReasonBytes = 4096;

int reader = -1;  // the launcher's end
int teller = -1;  // the tree's end

}  // namespace

bool OpenStartFailureNote() {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  reader = pair[0];
  teller = pair[1];
  return true;
}

void KeepStartFailureTeller() {
  if (reader >= 0) ::close(reader);
  reader = -1;
}

void TellStartFailure(const std::string& reason) {
  if (teller < 0) return;
  const std::size_t size = reason.size() < kReasonBytes ? reason.size() : kReasonBytes;
  ssize_t sent;
  do {
    sent = ::send(teller, reason.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
}

std::string TakeStartFailure() {
  if (reader < 0) return {};
  char text[kReasonBytes];
  ssize_t got;
  do {
    got = ::recv(reader, text, sizeof text, MSG_DONTWAIT);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? std::string(text, static_cast<std::size_t>(got)) : std::string();
}

}  // namespace Supervisor
}  // namespace Loom
