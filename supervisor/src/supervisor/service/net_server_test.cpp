/*
 * Runs a one-worker server on a socket file in a temporary folder and connects to it with plain
 * system calls. The server's callbacks record into Seen under its mutex and then notify; the test
 * thread waits on the same condition variable when it needs a result from the worker. The cases
 * cover accepting and stopping, refused constructions, an exception from the connect callback and
 * a shutdown requested before the start.
 */
#include "supervisor/src/supervisor/service/net_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/error.h"

namespace Loom {
namespace {

using CommonFiles::testing::WaitUntil;

// A plain client connection to `path`; -1 when refused.
int ConnectTo(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the array holds; the zeroed struct then supplies the
  // terminator, and a longer path is cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// What the callbacks saw.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  int connects = 0;
  std::vector<std::string> errors;
  int unknown_errors = 0;
  std::vector<Net::LocalSocketP> sockets;  // kept open

  // The lock is taken before waiting because done reads fields that the callbacks change under
  // mutex.
  void Wait(const std::function<bool()>& done, const std::string& what) {
    std::unique_lock<std::mutex> lock(mutex);
    WaitUntil(changed, lock, done, what);
  }
};

struct ServerFixture : ::testing::Test {
  CommonFiles::testing::TempFolder folder;
  std::string path = folder / "sv.sock";
  Seen seen;

  std::unique_ptr<CNetServer> Make(std::function<void()> on_connect_extra = {}) {
    return std::make_unique<CNetServer>(
        std::vector<Net::Net_addr<1>>{Net::Net_addr<1>(path)},
        [this, on_connect_extra](std::shared_ptr<Net::LocalSocket> socket,
                                 std::weak_ptr<Net::IPoller> loop) {
          EXPECT_FALSE(loop.expired());
          {
            std::lock_guard<std::mutex> lock(seen.mutex);
            ++seen.connects;
            seen.sockets.push_back(socket);
          }
          seen.changed.notify_all();
          // Runs after the count and outside the lock, so an extra that throws still leaves the
          // connection recorded.
          if (on_connect_extra) on_connect_extra();
        },
        [this](const std::string& text) {
          {
            std::lock_guard<std::mutex> lock(seen.mutex);
            seen.errors.push_back(text);
          }
          seen.changed.notify_all();
        },
        [this] {
          {
            std::lock_guard<std::mutex> lock(seen.mutex);
            ++seen.unknown_errors;
          }
          seen.changed.notify_all();
        },
        1, 50);
  }
};

TEST_F(ServerFixture, AcceptsOnceRunningAndShutsDown) {
  std::unique_ptr<CNetServer> server = Make();
  // Waits in the backlog until the worker runs.
  const int early = ConnectTo(path);
  ASSERT_GE(early, 0);
  server->StartThreads();
  seen.Wait([&] { return seen.connects == 1; }, "the early connection");
  const int late = ConnectTo(path);
  ASSERT_GE(late, 0);
  seen.Wait([&] { return seen.connects == 2; }, "the second connection");
  EXPECT_THROW(server->StartThreads(), Net::Error);

  server->ShutdownThreads();
  server->JoinThreads();
  // The first join set running_ to false, so a second one throws.
  EXPECT_THROW(server->JoinThreads(), Net::Error);
  server.reset();
  EXPECT_EQ(::access(path.c_str(), F_OK), 0);  // the file stays
  ::close(early);
  ::close(late);
  EXPECT_TRUE(seen.errors.empty());
}

TEST_F(ServerFixture, RefusedConstructions) {
  try {
    // Null callbacks do not matter here: the address check throws before anything could call them.
    CNetServer server({}, nullptr, nullptr, nullptr, 1, 50);
    ADD_FAILURE() << "built";
  } catch (const Net::Error& e) {
    EXPECT_STREQ(e.what(), "empty vector of addresses");
  }
  std::unique_ptr<CNetServer> first = Make();
  try {
    // first still listens on this path, so Listen fails for the second server and its constructor
    // throws.
    Make();
    ADD_FAILURE() << "a second server on the same path";
  } catch (const Net::Error& e) {
    EXPECT_THAT(e.what(), ::testing::HasSubstr("Cannot bind to address"));
  }
  // Never started: released without waiting.
  first.reset();
}

TEST_F(ServerFixture, AnErrorInTheWorkerEndsIt) {
  // The exception leaves the loop and reaches the std::exception handler in process_thread, which
  // passes its what() text to the error callback.
  std::unique_ptr<CNetServer> server = Make([] { throw std::runtime_error("handler broke"); });
  server->StartThreads();
  const int fd = ConnectTo(path);
  seen.Wait([&] { return !seen.errors.empty(); }, "the worker's error");
  // No ShutdownThreads is needed, and running_ stays true until this join even though the thread's
  // body is done.
  server->JoinThreads();  // the worker has ended on its own
  EXPECT_EQ(seen.errors, std::vector<std::string>{"handler broke"});
  EXPECT_EQ(seen.connects, 1);
  ::close(fd);
}

TEST_F(ServerFixture, ShutdownBeforeTheWorkerRuns) {
  std::unique_ptr<CNetServer> server = Make();
  // No loop exists yet, so this only sets shutdown_, which StartThreads resets before it creates
  // the worker.
  server->ShutdownThreads();
  server->StartThreads();  // a new start clears an earlier shutdown
  const int fd = ConnectTo(path);
  seen.Wait([&] { return seen.connects == 1; }, "the connection");
  server.reset();  // shuts down and joins
  ::close(fd);
}

}  // namespace
}  // namespace Loom
