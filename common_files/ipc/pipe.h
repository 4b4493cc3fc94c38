// An anonymous pipe with separate read-end and write-end objects, for the
// one-byte command and status pipes between the supervisor's processes.
//
// Typical use across a fork: both processes hold the Pipe; one calls
// GetServer and reads, the other GetClient and writes, so each keeps only
// its own end. Both ends are close-on-exec: a program started by exec
// inherits an end only when its starter releases it (KeepAcrossExec).
#pragma once

#include <memory>

namespace CommonFiles {
namespace Ipc {

class Pipe {
 public:
  class IPipeBase {
   public:
    explicit IPipeBase(int fd) : fd_(fd) {}
    virtual int GetFd() const { return fd_; }
    virtual ~IPipeBase() = default;

    // The returned events of `fd`, or 0 when `timeout_ms` ran out (-1: no
    // limit). An interrupted poll is started again with the same limit.
    // Throws CommonFiles::Ipc::Exception "An error occured on poll call".
    static short poll_one_descriptor(int fd, short events, int timeout_ms);

   protected:
    int fd_;  // not owned
  };

  // The read end.
  class PipeServer : public IPipeBase {
   public:
    using IPipeBase::IPipeBase;
    // Waits without limit, then reads once: 1..n bytes. Throws
    // CommonFiles::Exception "Zero bytes read from pipe" when every writer has
    // closed, CommonFiles::Ipc::Exception "Pipe reading error" otherwise.
    int Read(void* buffer, int n);
    // As Read, giving up after `seconds`: CommonFiles::Ipc::Exception with
    // reason Timeout, "Pipe read timeout".
    int TryReadOrInterupt(void* buffer, int n, int seconds);
  };

  // The write end.
  class PipeClient : public IPipeBase {
   public:
    using IPipeBase::IPipeBase;
    // One write of all n bytes; anything less throws
    // CommonFiles::Ipc::Exception "Cannot write to pipe".
    void Write(const void* data, int n);
    // As Write once the end is writable within `seconds`; "Pipe is not ready
    // to write" when the poll reports anything but writability (the reader
    // is gone), reason Timeout "Pipe write timeout" when time runs out.
    void TryWrite(const void* data, int n, int seconds);
  };

  // A failed pipe() leaves both ends -1; every GetServer and GetClient
  // reports it: CommonFiles::Ipc::Exception "Cannot create pipe" with the
  // error number of the failure (not the "closed pipe" of a pipe that worked).
  Pipe();
  virtual ~Pipe();
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  // The first call closes the write end; throws CommonFiles::Ipc::Exception
  // "Cannot connect to closed pipe" when both ends are closed.
  virtual PipeServer* GetServer();
  // The first call closes the read end; same refusal.
  virtual PipeClient* GetClient();
  // Closes both ends; the end objects keep their old numbers.
  void Close();

  int ReadFd() const { return read_fd_; }
  int WriteFd() const { return write_fd_; }

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  int create_error_ = 0;  // errno of a failed pipe(), else 0
  std::unique_ptr<PipeClient> pipe_client_;
  std::unique_ptr<PipeServer> pipe_server_;
};

}  // namespace Ipc
}  // namespace CommonFiles
