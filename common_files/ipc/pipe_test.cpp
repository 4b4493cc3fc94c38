/*
 * Tests the pipe's data path and its failure reports: timeout, end of data, missing reader, closed
 * pipe and failed creation. The first two tests play both sides in one process, so they duplicate
 * a descriptor before GetClient or GetServer closes it. The last one needs a child process, whose
 * exit code carries the result back.
 */
#include "common_files/ipc/pipe.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"

namespace CommonFiles {
namespace Ipc {
namespace {

TEST(PipeTest, ReadsWhatIsThereAndReportsTheEnd) {
  Pipe writer_side;
  Pipe::PipeClient* client = nullptr;
  Pipe::PipeServer* server = nullptr;
  // One process here: take both ends before either closes the other.
  const int read_fd = ::dup(writer_side.ReadFd());
  client = writer_side.GetClient();
  Pipe::PipeServer reader(read_fd);
  server = &reader;

  client->Write("I", 1);
  char buffer[4];
  // Four bytes are asked for and one is there: Read returns what has come and does not wait to
  // fill the buffer.
  EXPECT_EQ(server->Read(buffer, 4), 1);
  EXPECT_EQ(buffer[0], 'I');

  try {
    // Zero seconds makes the poll return at once, so the test does not wait.
    server->TryReadOrInterupt(buffer, 4, 0);
    ADD_FAILURE() << "nothing was waiting";
  } catch (const Ipc::Exception& e) {
    EXPECT_EQ(e.Reason(), ExceptionReason::Timeout);
    // rfind with position 0 tests for a prefix, so the description may go on after it.
    EXPECT_EQ(std::string(e.Description()).rfind("Pipe read timeout", 0), 0u);
  }
  client->Write("P", 1);
  EXPECT_EQ(server->TryReadOrInterupt(buffer, 4, 0), 1);

  // Closes the last write end, which turns the next read into an end of data.
  writer_side.Close();
  try {
    server->Read(buffer, 4);
    ADD_FAILURE() << "read past the end";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "Zero bytes read from pipe");
  }
  ::close(read_fd);
}

TEST(PipeTest, WritingToAPipeWithoutReaderIsRefused) {
  Pipe pipe;
  const int write_fd = ::dup(pipe.WriteFd());
  pipe.GetServer();
  pipe.Close();  // no reader any more
  Pipe::PipeClient client(write_fd);
  try {
    // TryWrite polls before it writes. A plain write to a pipe without a reader raises SIGPIPE,
    // which by default ends the process.
    client.TryWrite("x", 1, 1);
    ADD_FAILURE() << "wrote without a reader";
  } catch (const Ipc::Exception& e) {
    EXPECT_EQ(std::string(e.Description()).rfind("Pipe is not ready to write", 0), 0u);
  }
  ::close(write_fd);
}

TEST(PipeTest, ClosedPipesHaveNoEnds) {
  Pipe pipe;
  pipe.Close();
  EXPECT_THROW(pipe.GetServer(), Ipc::Exception);
  EXPECT_THROW(pipe.GetClient(), Ipc::Exception);
  try {
    pipe.GetServer();
  } catch (const Ipc::Exception& e) {
    EXPECT_EQ(std::string(e.Description()).rfind("Cannot connect to closed pipe", 0), 0u);
  }
}

TEST(PipeTest, APipeThatCouldNotBeMadeSaysWhy) {
  // Run out of descriptors in a child: the limit is the whole process's.
  const pid_t pid = ::fork();
  // The child leaves through _exit, so it never runs the rest of the test program, and each code
  // from 10 to 15 names the step that failed.
  if (pid == 0) {
    // What the sanitizers check of these types is checked once before the
    // descriptors run out: their checks need descriptors of their own.
    {
      Pipe closed;
      closed.Close();
      try {
        closed.GetServer();
      } catch (const Ipc::Exception& e) {
        if (e.ErrorNumber() < 0 || std::string(e.Description()).empty()) ::_exit(15);
      }
    }
    rlimit none{0, 0};
    if (::getrlimit(RLIMIT_NOFILE, &none) != 0) ::_exit(10);
    // Only the soft limit drops: open descriptors stay usable, but a new one fails with EMFILE.
    none.rlim_cur = 0;
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) ::_exit(11);
    Pipe pipe;
    for (int end = 0; end < 2; ++end) {
      try {
        if (end == 0)
          pipe.GetServer();
        else
          pipe.GetClient();
        ::_exit(12);
      } catch (const Ipc::Exception& e) {
        if (std::string(e.Description()).rfind("Cannot create pipe", 0) != 0) ::_exit(13);
        if (e.ErrorNumber() != EMFILE) ::_exit(14);
      }
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace Ipc
}  // namespace CommonFiles
