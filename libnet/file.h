// A file as a descriptor of the networking library.
#pragma once

#include "libnet/fd_io.h"

namespace Net {

// Flags of File::Open; no other bit is looked at.
struct FileMode {
  enum Type {
    Read = 2,       // with Write: read and write
    Write = 4,
    Create = 8,     // O_CREAT
    Truncate = 16,  // O_TRUNC
  };
};

// A file has no time-outs.
class File : public Fd_IO {
 public:
  File() = default;
  File(HandlerP handler, int fd, bool blocking) : Fd_IO(handler, -1, -1, fd, blocking) {}

  // Closes the current descriptor and opens `path` with FileMode `flags` and
  // `mode`, close-on-exec, non-blocking unless blocking was asked for.
  // 0, or 4 with "open(): " + the system's text.
  virtual int Open(const char* path, int flags, int mode);
};

}  // namespace Net
