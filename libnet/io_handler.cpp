/*
 * Converts the poll loop's Fd pointers to Fd_IO and forwards each event to its typed callback; a
 * writable event first continues a pending write.
 */
#include "libnet/io_handler.h"

namespace Net {

namespace {

std::weak_ptr<Fd_IO> Typed(std::weak_ptr<Fd> fd) {
  return checked_Fd_IO(fd)->shared_from_this();
}

}  // namespace

bool IOHandler::busy(std::weak_ptr<Fd> fd) const { return Busy(Typed(fd)); }

void IOHandler::shutdown(std::weak_ptr<Fd> fd) { Shutdown(Typed(fd)); }

void IOHandler::poll_in(std::weak_ptr<Fd> fd) { ReadReady(Typed(fd)); }

void IOHandler::poll_in_timeout(std::weak_ptr<Fd> fd) { ReadTimeout(Typed(fd)); }

void IOHandler::poll_out_timeout(std::weak_ptr<Fd> fd) { WriteTimeout(Typed(fd)); }

void IOHandler::poll_out(std::weak_ptr<Fd> fd) {
  Fd_IO* io = checked_Fd_IO(fd);
  // Keeps the object alive through the callback, even if that drops the other references.
  std::shared_ptr<Fd_IO> self = io->shared_from_this();
  if (!io->WriteProgress()) {
    WriteReady(self);
    return;
  }
  if (!io->post_write()) {
    WriteDone(self, false);
    return;
  }
  // A true result from post_write means only that nothing failed; WriteProgress tells whether
  // bytes remain.
  if (!io->WriteProgress()) {
    WriteDone(self, true);
    return;
  }
  if (auto poller = poller_.lock()) {
    poller->SetPoll(std::weak_ptr<Fd>(self), PollMask::Write);
  } else {
    // Nobody will say when the rest can go: the write cannot finish.
    io->reset_post_write();
    WriteDone(self, false);
  }
}

}  // namespace Net
