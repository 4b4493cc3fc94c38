// What every output file of the control tool is written through: a
// descriptor, opened relative to the target's folder, never by a name that
// another user can redirect between a check and a write.
//
// Two shapes use it. A command's result (OutputStream, command_args.h) is
// written to a new file beside the target and renamed onto it once complete.
// The records of a wait for events go into the named file itself while the
// wait runs, so that a reader can follow them there (OpenFollowedFile).
#pragma once

#include <cerrno>
#include <cstddef>
#include <streambuf>
#include <string>

#include <unistd.h>

// An output stream's buffer over a descriptor it does not own: every byte
// goes through write(2), retried when a signal cuts it short; a failed write
// fails the stream (overflow and sync report it), so a full disk is a failed
// command.
class DescriptorBuffer : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type c) override;
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain();

  int fd_;
  char buffer_[64 * 1024];
};

// The folder of `path` opened (O_DIRECTORY, close-on-exec) and the last name
// in it: "." for a path without a folder. Returns -1 with errno set when the
// folder cannot be opened, and EINVAL for a path whose last name is empty,
// "." or "..".
int OpenTargetFolder(const std::string& path, std::string& name);

// Opens `path` for writing from its start, as the records of a wait go there:
// created with `mode` less the umask when missing, emptied when it is there.
// Refused, without touching what is there, with errno set and -1 returned:
//   ELOOP   the name is a symbolic link (whatever it points to stays as it is)
//   EMLINK  a regular file with more than one name (a hard link to someone
//           else's file)
//   EPERM   a regular file of another user in a sticky folder (a name planted
//           in a shared folder such as /tmp)
//   EINVAL  a FIFO or a socket (another user's reader); character devices
//           (/dev/null, a terminal) are taken as they are
// and the errors of open(2). The result is close-on-exec; the caller owns it.
int OpenFollowedFile(const std::string& path, unsigned mode = 0666);
