// What every output file of the control tool is written through: a
// descriptor, opened relative to the target's folder, never by a name that
// another user can redirect between a check and a write.
//
// Two shapes use it. A command's result (OutputStream, command_args.h) is
// written to a new file beside a regular target and renamed onto it once
// complete (CommonFiles::OutputTarget). The records of a wait for events go
// into the named file itself while the wait runs, so that a reader can
// follow them there (OpenFollowedFile).
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

#include "common_files/folder.h"

// An output stream's buffer over a descriptor it does not own: every byte
// goes through CommonFiles::WriteAll; a failed write fails the stream
// (overflow and sync report it), so a full disk, a reader gone (EPIPE:
// SIGPIPE is ignored) or a FIFO that takes nothing for the request deadline
// is a failed command.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd);

 protected:
  int_type overflow(int_type c) override;
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain();

  int fd_;
  int stall_ms_ = -1;
  char buffer_[64 * 1024];
};

// Opens `path` for writing from its start, as the records of a wait go there,
// by the rule of CommonFiles::PlanOutput: a character device or a FIFO with
// a reader (and /dev/stdout) is written in place, as a reader following the
// events wants it; an absent name is created with `mode` less the umask; a
// regular file is emptied and written in place. Is refused, without touching
// what is there, with a CommonFiles::FolderError whose Refused() is true:
// PlanOutput's refusals (a link, a folder, a socket, a block device, a FIFO
// that nobody reads, another user's file in a shared folder such as /tmp),
// and for a regular file "<path> has another name: name a file of its own"
// (a hard link to someone else's file). The system's failures throw
// FolderError with Refused() false.
CommonFiles::Descriptor OpenFollowedFile(const std::string& path, unsigned mode = 0666);
