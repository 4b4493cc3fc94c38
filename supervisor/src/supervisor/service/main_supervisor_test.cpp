// The main supervisor against a stand-in big watchdog (the test's ends of its
// two socket pairs) and control clients on its listening socket in a
// temporary folder.
#include "supervisor/src/supervisor/service/main_supervisor.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "Loom/supervisor_protocol/testing/framed_requests.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/full_disk.h"
#include "common_files/testing/temp_folder.h"
#include "common_files/transport/packet_framing.h"
#include "libnet/async_transport.h"
#include "libnet/error.h"
#include "libnet/limits.h"
#include "libnet/sync_transport.h"
#include "libnet/testing/loop_helpers.h"
#include "libnet/testing/manual_loop_clock.h"
#include "libnet/testing/unread_flood.h"
#include "spoor/testing/recording_sink.h"
#include "spoor/trace_manager.h"
#include "supervisor/src/supervisor/process/service_folder.h"
#include "supervisor/src/supervisor/service/control_limits.h"
#include "supervisor/src/supervisor/protocol/watchdog_in.h"
#include "supervisor/src/supervisor/protocol/watchdog_out.h"

namespace Loom {
namespace Supervisor {
namespace {

namespace S = Settings;
using Protocol::ErrorType;

struct AppInfo : IAppInfoConfig {
  std::wstring config, folder;
  int user = 0, group = 0;
  const std::wstring& GetSupervisorConfig() const override { return config; }
  const std::wstring& GetSocketsFolder() const override { return folder; }
  int GetUser() const override { return user; }
  int GetGroup() const override { return group; }
};

// What the big watchdog hears on the link the main supervisor sends on.
class Recorder : public IWatchdogInAsyncHandlers {
 public:
  void WaitFor(const std::function<bool()>& done, const std::string& what) {
    waiter_.Wait(done, what);
  }
  std::mutex& mutex() { return waiter_.mutex(); }
  std::vector<S::CommandError> init_results;  // under mutex()
  int pings = 0;                               // under mutex()

  void CommandStop(std::function<void()>) override {}
  void IPCEventStartTaskProcess(const S::WatchdogStartTaskData&) override {}
  void IPCEventStopTaskProcess(const S::TaskProcessIdData&) override {}
  void IPCEventInitResult(const S::CommandError& result) override {
    {
      std::lock_guard<std::mutex> lock(waiter_.mutex());
      init_results.push_back(result);
    }
    waiter_.Notify();
  }
  void IPCEventPing() override {
    {
      std::lock_guard<std::mutex> lock(waiter_.mutex());
      ++pings;
    }
    waiter_.Notify();
  }
  void OnError(const protocol::Error&) override {}

 private:
  Net::testing::Waiter waiter_;
};

// The big watchdog's side of both links, served on a loop of its own.
class StandInBigWatchdog {
 public:
  int supervisor_out = -1, supervisor_in = -1;  // the main supervisor's ends
  std::shared_ptr<Recorder> heard = std::make_shared<Recorder>();

  StandInBigWatchdog() : loop_(std::make_shared<Net::Manager>()) {
    int out[2], in[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0)
      throw std::runtime_error("socketpair failed");
    supervisor_out = out[0];
    supervisor_in = in[0];
    out_transport_ = Transport(out[1]);
    in_transport_ = Transport(in[1]);
    out_client_ = std::make_shared<WatchdogOut<protocol::AsyncClient>>(out_transport_);
    WatchdogIn<protocol::AsyncServer>::Start(in_transport_, heard);
    thread_ = std::make_unique<Net::testing::LoopThread>(loop_);
  }
  ~StandInBigWatchdog() {
    loop_->Stop();
    thread_->Join();
  }

  WatchdogOut<protocol::AsyncClient>& Out() { return *out_client_; }
  // Closes the big watchdog's end of the link the main supervisor sends on.
  void CloseIn() { in_transport_->Shutdown(); }

 private:
  CommonFiles::Transport::AsyncTransportP Transport(int fd) {
    return Net::CreateAsyncServerTransport(
        std::make_shared<Net::LocalSocket>(nullptr, -1, -1, fd, false), loop_);
  }

  std::shared_ptr<Net::Manager> loop_;
  CommonFiles::Transport::AsyncTransportP out_transport_, in_transport_;
  std::shared_ptr<WatchdogOut<protocol::AsyncClient>> out_client_;
  std::unique_ptr<Net::testing::LoopThread> thread_;
};

// The address of the local socket at `path` (cut to what sun_path holds).
sockaddr_un LocalAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A local socket connected to the control socket, its reads and writes
// bounded to 30 s so that a test that goes wrong fails instead of hanging.
int RawConnect(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  const sockaddr_un address = LocalAddress(path);
  const timeval limit{30, 0};
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot connect to " + path);
  }
  return fd;
}

// The packet length field: four bytes, big-endian.
std::string LengthField(std::uint32_t length) {
  return {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
          static_cast<char>(length >> 8), static_cast<char>(length)};
}

// Sends all of `bytes`; false when the connection fails (closed by the
// other end, say) before they are all taken.
bool SendAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Threads that write to sockets of the test; on the way out, however the
// test ends, the sockets are shut down (a blocked write returns) and the
// threads joined.
struct Writers {
  std::vector<int> fds;
  std::vector<std::thread> threads;
  ~Writers() {
    for (int fd : fds) ::shutdown(fd, SHUT_RDWR);
    for (auto& thread : threads)
      if (thread.joinable()) thread.join();
    for (int fd : fds) ::close(fd);
  }
};

typedef Supervisor<protocol::SyncClient> Client;

class MainSupervisorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto config = std::make_shared<SupervisorConfig>();
    config->ListenAddress = folder / "sv.sock";
    config->PathToStorage = folder / "registry.db";
    config->TraceFileName = folder / "trace";
    supervisor::svr_config_ = config;
    auto appinfo = std::make_shared<AppInfo>();
    appinfo->folder = std::wstring(folder.path().begin(), folder.path().end());
    appinfo->user = static_cast<int>(::getuid());
    appinfo->group = static_cast<int>(::getgid());
    supervisor::appinfo_config_ = appinfo;
    appinfo_ = appinfo;
  }
  void TearDown() override {
    if (runner_.joinable()) {
      Stop();
      runner_.join();
    }
    main_.reset();
    watchdog.reset();
    supervisor::svr_config_.reset();
    supervisor::appinfo_config_.reset();
    set_service_files({});
  }

  // Builds the supervisor and runs it on a thread of its own.
  void Start() {
    main_ = std::make_unique<supervisor>(watchdog->supervisor_out, watchdog->supervisor_in);
    runner_ = std::thread([this] {
      main_->run(false);
      ran_out_ = true;
    });
    // Answered only once run() has registered its stop handler and started
    // the command server.
    S::ProductListResultData list;
    Connect()->Commands().GetProductList(list);
  }
  std::unique_ptr<Client> Connect() {
    return std::make_unique<Client>(Net::CreateSyncClientTransport(
        Net::Net_addr<1>(supervisor::svr_config_->ListenAddress), -1));
  }
  // A connection to the control socket on which nothing is said: `*fd`,
  // the caller's to close.
  void ConnectBare(int* fd) {
    ASSERT_NO_THROW(*fd = RawConnect(supervisor::svr_config_->ListenAddress));
  }
  void Stop() { Connect()->Commands().Stop(); }
  void Join() { runner_.join(); }

  CommonFiles::testing::TempFolder folder;
  std::unique_ptr<StandInBigWatchdog> watchdog = std::make_unique<StandInBigWatchdog>();
  std::shared_ptr<AppInfo> appinfo_;
  std::unique_ptr<supervisor> main_;
  std::thread runner_;
  std::atomic<bool> ran_out_{false};
};

TEST_F(MainSupervisorTest, StartUpClearsTheRegistryAndReportsItsStart) {
  {
    Storage earlier(supervisor::svr_config_->PathToStorage);
    IStorage::ProductType product;
    product.product_id = 5;
    product.bl_path = L"/opt/bl";
    earlier.CreateProduct(product);
    earlier.AddBL(5, L"/run/bl", L"/run/bl_control");
    earlier.AddTaskProcess(5, L"/opt/task", Loom::Settings::TaskProcessType::Task);
  }
  // A stale socket file nobody listens on.
  {
    Net::LocalSocket stale;
    ASSERT_EQ(stale.Listen(Net::Net_addr<1>(supervisor::svr_config_->ListenAddress), 1), 0);
  }
  Start();
  watchdog->heard->WaitFor([&] { return !watchdog->heard->init_results.empty(); }, "the init result");
  {
    std::lock_guard<std::mutex> lock(watchdog->heard->mutex());
    EXPECT_TRUE(watchdog->heard->init_results[0].IsOk());
  }

  Storage registry(supervisor::svr_config_->PathToStorage);
  std::vector<IStorage::BLType> bls;
  registry.GetBLs(bls);
  EXPECT_TRUE(bls.empty());
  std::vector<IStorage::TaskProcessType> tasks;
  registry.GetTaskProcesses(tasks);
  EXPECT_TRUE(tasks.empty());

  struct stat info {};
  ASSERT_EQ(::stat(supervisor::svr_config_->ListenAddress.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0660u);

  S::ProductListResultData list;
  Connect()->Commands().GetProductList(list);
  EXPECT_TRUE(list.error.IsOk());
  ASSERT_EQ(list.products.size(), 1u);
  EXPECT_EQ(list.products[0]->productId, 5);
}

// The socket's folder is the one opened when the service started: a user
// who swaps it for a link later (here to a folder holding a file of root's
// under the socket's name) has nothing removed, bound, given away or
// changed behind the link.
TEST_F(MainSupervisorTest, SocketGoesIntoTheFolderOpenedAtTheStart) {
  const std::string run = folder / "run", moved = folder / "run.moved", victim = folder / "victim";
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
  std::ofstream(victim + "/sv.sock") << "root's";
  ASSERT_EQ(::chmod((victim + "/sv.sock").c_str(), 0600), 0);
  auto config = std::make_shared<SupervisorConfig>(*supervisor::svr_config_);
  config->ListenAddress = run + "/sv.sock";
  supervisor::svr_config_ = config;
  ServiceFiles files;
  files.listen_socket = OpenFolderOf(config->ListenAddress);
  set_service_files(files);

  ASSERT_EQ(::rename(run.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), run.c_str()), 0);
  main_ = std::make_unique<supervisor>(watchdog->supervisor_out, watchdog->supervisor_in);

  struct stat info {};
  ASSERT_EQ(::stat((victim + "/sv.sock").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  std::ifstream kept(victim + "/sv.sock");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
            "root's");
  ASSERT_EQ(::stat((moved + "/sv.sock").c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0660u);
}

// A control request is small: a client that announces more than the
// control socket's packet limit (far below the framing's 64 MiB) has its
// connection closed before anything of it is kept, and others are served.
TEST_F(MainSupervisorTest, AnOversizedRequestEndsItsConnectionOnly) {
  // The clock stands still: the time-out of a request stopped half way does
  // not end the connection here.
  Net::testing::ManualLoopClock clock(1000);
  Start();
  int raw = -1;
  ASSERT_NO_FATAL_FAILURE(ConnectBare(&raw));
  const timeval limit{30, 0};
  ASSERT_EQ(::setsockopt(raw, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit), 0);
  static_assert(kControlPacketLimit < 64u * 1024 * 1024);
  const std::uint32_t announced = kControlPacketLimit + 1;
  const unsigned char field[4] = {static_cast<unsigned char>(announced >> 24),
                                  static_cast<unsigned char>(announced >> 16),
                                  static_cast<unsigned char>(announced >> 8),
                                  static_cast<unsigned char>(announced)};
  ASSERT_EQ(::write(raw, field, sizeof field), 4);
  char byte;
  EXPECT_EQ(::read(raw, &byte, 1), 0);  // closed, not waited on
  ::close(raw);

  S::ProductListResultData list;
  Connect()->Commands().GetProductList(list);
  EXPECT_TRUE(list.error.IsOk());
}

// A client that pipelines requests without reading the answers makes the
// supervisor hold at most the bound of unread answers (and a read's worth
// of requests): none of its further requests is read until it reads, while
// another client is answered; once it reads, every request is answered.
TEST_F(MainSupervisorTest, AClientThatReadsNoAnswersIsHeldAtItsBound) {
  // The clock stands still: answers left unread do not time the connection out.
  Net::testing::ManualLoopClock clock(1000);
  Start();
  const std::string request = testing::FramedProductListRequest();
  // Far more answers than the bound and the sockets' buffers take.
  constexpr std::size_t kRequests = 40000;
  std::string requests;
  requests.reserve(kRequests * request.size());
  for (std::size_t i = 0; i < kRequests; ++i) requests += request;

  Writers writer;
  const int raw = RawConnect(supervisor::svr_config_->ListenAddress);
  writer.fds.push_back(raw);
  std::atomic<bool> sent{false};
  writer.threads.emplace_back([&] { sent = SendAll(raw, requests); });
  const Net::ServerBudget& held = main_->ControlBudget();
  CommonFiles::testing::PollUntil([&] { return held.held > kControlUnsentLimit; },
                                  "the unread answers to reach their bound");
  S::ProductListResultData list;
  Connect()->Commands().GetProductList(list);
  EXPECT_TRUE(list.error.IsOk());
  EXPECT_FALSE(sent) << "every request was read with the answers unread";

  // The client reads: one answer per request, none lost.
  std::size_t answers = 0;
  std::string buffer;
  char chunk[65536];
  while (answers < kRequests) {
    const ssize_t n = ::read(raw, chunk, sizeof chunk);
    ASSERT_GT(n, 0) << "after " << answers << " answers";
    buffer.append(chunk, static_cast<std::size_t>(n));
    std::size_t at = 0;
    while (buffer.size() - at >= 4) {
      const auto* field = reinterpret_cast<const unsigned char*>(buffer.data() + at);
      const std::size_t length = CommonFiles::Transport::GetPacketLength(field);
      if (buffer.size() - at < 4 + length) break;
      at += 4 + length;
      ++answers;
    }
    buffer.erase(0, at);
  }
  writer.threads[0].join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(answers, kRequests);
  EXPECT_TRUE(buffer.empty());
  EXPECT_LE(held.peak.load(), kControlUnsentLimit + 2 * Net::kAsyncReadChunk);
}

// The same peer measured by what the supervisor's allocator holds rather
// than by what the transports count: many small answers cost more than their
// bytes, and the bound must hold for what they cost. Another client is
// answered throughout.
TEST_F(MainSupervisorTest, APeerThatNeverReadsCostsTheSupervisorAtMostItsBound) {
  Net::testing::ManualLoopClock clock(1000);
  Start();
  const std::string request = testing::FramedProductListRequest();
  const std::string path = supervisor::svr_config_->ListenAddress;
  Net::testing::RoundTrip(path, request);
  const Net::testing::FloodOutcome flood = Net::testing::FloodUnread(
      path, request, 100000, [&] { EXPECT_GT(Net::testing::RoundTrip(path, request).size(), 4u); });
  EXPECT_TRUE(flood.stalled) << "all " << flood.sent << " requests were read, none answer read";
  EXPECT_LE(flood.most_held, kControlUnsentLimit + Net::kAsyncReadChunk + 4 * 1024 * 1024)
      << "after " << flood.sent << " requests";
}

// Clients that announce requests as big as the control socket takes and
// stop short of their ends make the supervisor hold at most its whole
// budget (and a read's worth): past it, such a connection is closed once
// it holds more than one read, while a small request is answered and one
// above the packet limit is still refused at once; what the others held is
// given back when they close.
TEST_F(MainSupervisorTest, UnfinishedBigRequestsAreHeldUpToTheBudget) {
  // The clock stands still: requests stopped half way do not time out.
  Net::testing::ManualLoopClock clock(1000);
  Start();
  constexpr std::size_t kClients = kControlBudget / kControlPacketLimit + 8;
  static_assert(kClients <= kPerUserConnections);
  const std::string unfinished =
      LengthField(kControlPacketLimit) + std::string(kControlPacketLimit - 1, 'x');
  Writers writers;
  for (std::size_t i = 0; i < kClients; ++i)
    writers.fds.push_back(RawConnect(supervisor::svr_config_->ListenAddress));
  for (int fd : writers.fds) writers.threads.emplace_back([&, fd] { SendAll(fd, unfinished); });
  for (auto& thread : writers.threads) thread.join();

  // Each connection is closed, or read up to the missing last byte.
  auto closed = [](int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  };
  auto unread = [](int fd) {
    int bytes = 0;
    return ::ioctl(fd, SIOCOUTQ, &bytes) == 0 ? bytes : -1;
  };
  CommonFiles::testing::PollUntil(
      [&] {
        return std::all_of(writers.fds.begin(), writers.fds.end(),
                           [&](int fd) { return closed(fd) || unread(fd) == 0; });
      },
      "every connection to be read or closed");
  const std::size_t kept = static_cast<std::size_t>(
      std::count_if(writers.fds.begin(), writers.fds.end(), [&](int fd) { return !closed(fd); }));
  const Net::ServerBudget& held = main_->ControlBudget();
  EXPECT_LT(kept, kClients);
  // A connection is ended only while the budget is spent, and gives its
  // bytes back at once: the kept ones fill the budget but for a few
  // packets instead of the ended ones crowding them out.
  EXPECT_GE(kept, kControlBudget / kControlPacketLimit - 3);
  EXPECT_LE(held.peak.load(), kControlBudget + 2 * Net::kAsyncReadChunk);

  S::ProductListResultData list;
  Connect()->Commands().GetProductList(list);
  EXPECT_TRUE(list.error.IsOk());
  // One byte above the packet limit, announced only: refused at once.
  const int oversized = RawConnect(supervisor::svr_config_->ListenAddress);
  ASSERT_TRUE(SendAll(oversized, LengthField(kControlPacketLimit + 1)));
  char byte;
  EXPECT_EQ(::read(oversized, &byte, 1), 0);
  ::close(oversized);

  for (int fd : writers.fds) ::shutdown(fd, SHUT_RDWR);
  CommonFiles::testing::PollUntil([&] { return held.held == 0; },
                                  "the closed connections to give back what they held");
}

TEST_F(MainSupervisorTest, AnswersForAnUnregisteredProduct) {
  Start();
  std::unique_ptr<Client> client = Connect();
  SupervisorCommandsSync& commands = client->Commands();
  const S::ProductIdData unknown(99);

  S::ResultData started;
  {
    S::StartTaskProcessData request;
    request.productId = 99;
    request.path = L"/bin/true";
    protocol::SyncClientHelpers::SendCommand(client->Client(), 0, Commands::StartTaskProcess, 0,
                                             0, request, started);
  }
  EXPECT_EQ(started, S::ResultData(-1, S::CommandError(ErrorType::ProductNotFound)));

  S::CommandError error;
  protocol::SyncClientHelpers::SendCommand(client->Client(), 0, Commands::StopTaskProcess, 0, 0,
                                           S::TaskProcessIdData(12345), error);
  EXPECT_EQ(error.type, ErrorType::TaskProcessNotFound);

  S::TaskListResultData tasks;
  commands.GetTaskProcessList(unknown, tasks);
  EXPECT_TRUE(tasks.tasks.empty());
  EXPECT_EQ(tasks.error.type, ErrorType::ProductNotFound);

  S::BLAddress address;
  commands.GetBLAddress(unknown, address);
  EXPECT_EQ(address.address, L"");
  EXPECT_EQ(address.error.type, ErrorType::ProductNotStarted);

  for (auto send : {&SupervisorCommandsSync::StartProduct, &SupervisorCommandsSync::StopProduct,
                    &SupervisorCommandsSync::UnregisterProduct}) {
    S::CommandError outcome;
    (commands.*send)(unknown, outcome);
    EXPECT_EQ(outcome.type, ErrorType::ProductNotFound);
  }

  S::ProductResultData settings;
  commands.GetProductSettings(unknown, settings);
  EXPECT_EQ(settings.data, S::ProductData());
  EXPECT_EQ(settings.error.type, ErrorType::ProductNotFound);

  S::ProductData product;
  product.productId = 99;
  protocol::SyncClientHelpers::SendCommand(client->Client(), 0, Commands::SetProductSettings, 0,
                                           0, product, error);
  EXPECT_EQ(error.type, ErrorType::ProductNotFound);

  S::TaskProcessStateData state;
  commands.GetProductState(unknown, state);
  EXPECT_EQ(state.state, Loom::Settings::TaskProcessState::Stopped);

  S::ProductListResultData list;
  commands.GetProductList(list);
  EXPECT_TRUE(list.products.empty());
  EXPECT_TRUE(list.error.IsOk());

  // Registered without autostart: answered at once, stays stopped; a second
  // registration of the id is refused.
  product.path = L"/opt/bl";
  product.autostart = false;
  commands.RegisterProduct(product, error);
  EXPECT_TRUE(error.IsOk());
  commands.RegisterProduct(product, error);
  EXPECT_EQ(error.type, ErrorType::ProductAlreadyExists);
  commands.GetProductSettings(S::ProductIdData(99), settings);
  EXPECT_TRUE(settings.error.IsOk());
  EXPECT_EQ(settings.data, product);
  commands.GetProductState(S::ProductIdData(99), state);
  EXPECT_EQ(state.state, Loom::Settings::TaskProcessState::Stopped);
  commands.UnregisterProduct(S::ProductIdData(99), error);
  EXPECT_TRUE(error.IsOk());
}

TEST_F(MainSupervisorTest, StopIsAnsweredOnceAndTheSupervisorEnds) {
  Start();
  std::atomic<int> first{0}, second{0};
  // Two stops: only the first is handled (and answered).
  GetSignalManager()->DispatchSignal(StopSupervisor([&] { ++first; }));
  GetSignalManager()->DispatchSignal(StopSupervisor([&] { ++second; }));
  Join();
  EXPECT_TRUE(ran_out_);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  main_.reset();
  EXPECT_FALSE(std::filesystem::exists(supervisor::svr_config_->ListenAddress))
      << "the control socket outlived its supervisor";
}

// The socket file removed at the end is the one this supervisor bound: a
// file that took its place meanwhile (another supervisor's, after this one
// stopped answering) stays.
TEST_F(MainSupervisorTest, TheEndRemovesOnlyItsOwnControlSocket) {
  Start();
  const std::string path = supervisor::svr_config_->ListenAddress;
  ASSERT_EQ(::unlink(path.c_str()), 0);
  Net::LocalSocket successor;
  ASSERT_EQ(successor.Listen(Net::Net_addr<1>(path), 1), 0);
  GetSignalManager()->DispatchSignal(StopSupervisor());
  Join();
  main_.reset();
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0) << "the successor's socket was removed";
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
}

TEST_F(MainSupervisorTest, StopCommandOfAClient) {
  Start();
  Stop();  // returns once answered: every product has stopped
  Join();
  EXPECT_TRUE(ran_out_);
}

TEST_F(MainSupervisorTest, PingsEveryFiveSecondsAndStopsWhenADeliveryFails) {
  Net::testing::ManualLoopClock clock(1000);
  Start();
  watchdog->heard->WaitFor([&] { return !watchdog->heard->init_results.empty(); }, "the init result");
  // A message on the other link makes the loop run a cycle, in which it
  // looks at its timers.
  auto nudge = [&] {
    watchdog->Out().Events().TaskFinished(S::ResultData(424242, S::CommandError()),
                                          [](const protocol::Error&) {});
  };
  clock.Advance(4);
  nudge();
  clock.Advance(1);
  nudge();
  watchdog->heard->WaitFor([&] { return watchdog->heard->pings == 1; }, "the first ping");
  clock.Advance(5);
  nudge();
  watchdog->heard->WaitFor([&] { return watchdog->heard->pings == 2; }, "the second ping");

  watchdog->CloseIn();
  clock.Advance(5);
  nudge();
  Join();  // the failed ping stopped the supervisor
  EXPECT_TRUE(ran_out_);
}

TEST_F(MainSupervisorTest, StopSupervisorFromTheBigWatchdogIsNeverAnswered) {
  Start();
  std::atomic<bool> answered{false};
  watchdog->Out().Commands().StopSupervisor([&](const S::CommandError&) { answered = true; },
                                            [](const protocol::Error&) {});
  Join();
  EXPECT_TRUE(ran_out_);
  EXPECT_FALSE(answered);
}

TEST_F(MainSupervisorTest, ASecondSupervisorFindsTheFirst) {
  Start();
  try {
    StandInBigWatchdog other;
    supervisor second(other.supervisor_out, other.supervisor_in);
    ADD_FAILURE() << "a second supervisor was built";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Supervisor is already started");
  }
  // The process form ends with status 1.
  StandInBigWatchdog other;
  const pid_t child = ::fork();
  if (child == 0) supervisor_main(other.supervisor_out, other.supervisor_in, false);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The first one's socket is left to it.
  S::ProductListResultData list;
  Connect()->Commands().GetProductList(list);
  EXPECT_TRUE(list.error.IsOk());
}

// Only a socket at the control address is the supervisor's to replace (the
// stale one of a supervisor that ended: see the start-up test above). Any
// other node there, a file that a typo in the address names first of all,
// refuses the start and is left exactly as it was.
TEST_F(MainSupervisorTest, ANodeThatIsNoSocketAtTheAddressRefusesTheStart) {
  const std::string address = supervisor::svr_config_->ListenAddress;
  const std::string target = folder / "target";
  std::ofstream(target) << "root's own";
  const struct {
    const char* kind;
    std::function<int()> make;
  } cases[] = {
      {"regular file",
       [&] {
         std::ofstream(address) << "root:x:0:0:root:/root:/bin/bash\n";
         return ::chmod(address.c_str(), 0644);
       }},
      {"FIFO", [&] { return ::mkfifo(address.c_str(), 0640); }},
      {"symbolic link", [&] { return ::symlink(target.c_str(), address.c_str()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ASSERT_EQ(c.make(), 0);
    struct stat before {};
    ASSERT_EQ(::lstat(address.c_str(), &before), 0);
    // A FIFO is not opened: that would wait for a writer.
    std::string bytes;
    if (S_ISREG(before.st_mode)) {
      std::ifstream before_in(address, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(before_in), {});
    }
    try {
      supervisor refused(watchdog->supervisor_out, watchdog->supervisor_in);
      ADD_FAILURE() << "a supervisor was built";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), address + " is not a socket");
    }
    struct stat after {};
    ASSERT_EQ(::lstat(address.c_str(), &after), 0) << "removed";
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (S_ISREG(after.st_mode)) {
      std::ifstream after_in(address, std::ios::binary);
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after_in)), {}), bytes);
    }
    ASSERT_EQ(::unlink(address.c_str()), 0);
  }
  std::ifstream kept(target);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "root's own");
}

// Runs `body` on a thread of its own that has taken `uid` and `gid` (and
// no supplementary group) and returns what it returns; 90 when the account
// cannot be taken, 91 when `body` throws. The raw system calls change the
// calling thread's credentials alone (the C library's wrappers change every
// thread's), and a connection carries those of the thread that made it: no
// forked copy of a process with threads, where a lock one of them held at
// the fork would stay held.
int AsUser(uid_t uid, gid_t gid, const std::function<int()>& body) {
  int status = 90;
  std::thread([&] {
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, gid, gid, gid) != 0 ||
        ::syscall(SYS_setresuid, uid, uid, uid) != 0)
      return;
    try {
      status = body();
    } catch (...) {
      status = 91;
    }
  }).join();
  return status;
}

int AsServiceAccount(const std::function<int()>& body) { return AsUser(65534, 65534, body); }

TEST_F(MainSupervisorTest, RefusesPeersOutsideTheServiceAccount) {
  const bool root = ::getuid() == 0;
  // Configured for an account the test does not run as.
  appinfo_->user = 54321;
  appinfo_->group = 54321;
  Start();
  auto refused = [&]() -> bool {
    try {
      S::ProductListResultData list;
      Connect()->Commands().GetProductList(list);
      return false;
    } catch (const std::exception&) {
      return true;
    }
  };
  if (!root) {
    EXPECT_TRUE(refused());
    return;
  }
  // Root may always; another account only as the configured user or group.
  EXPECT_FALSE(refused());
  EXPECT_EQ(AsServiceAccount([&] { return refused() ? 0 : 1; }), 0);
}

// The configured user and group may ask, never change what runs as root:
// registering a script, starting or stopping products and task processes,
// changing a product's settings are refused with "access denied", traced
// with the caller's credentials, and change nothing.
TEST_F(MainSupervisorTest, OnlyRootChangesWhatRuns) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  auto trace = std::make_shared<spoor::testing::RecordLog>();
  spoor::testing::RecordTraceInto(trace, spoor::TraceLevel::Debug, true);
  appinfo_->user = 65534;
  appinfo_->group = 65534;
  const std::string marker = folder / "ran-as-root";
  const std::string evil = folder / "evil.sh";
  std::ofstream(evil) << "#!/bin/sh\ntouch " << marker << "\n";
  ::chmod(evil.c_str(), 0755);
  ::chmod(folder.path().c_str(), 0755);
  Start();
  {
    // A product of root's that the other account tries to change.
    S::ProductData product;
    product.productId = 7;
    product.path = L"/opt/bl";
    product.autostart = false;
    S::CommandError error;
    Connect()->Commands().RegisterProduct(product, error);
    ASSERT_TRUE(error.IsOk());
  }

  const std::string listen = supervisor::svr_config_->ListenAddress;
  const int refused = AsServiceAccount([&] {
    Client client(Net::CreateSyncClientTransport(Net::Net_addr<1>(listen), -1));
    SupervisorCommandsSync& commands = client.Commands();
    int wrong = 0;
    // Asking is allowed.
    S::ProductListResultData list;
    commands.GetProductList(list);
    wrong += !list.error.IsOk() || list.products.size() != 1;
    S::TaskProcessStateData state;
    commands.GetProductState(S::ProductIdData(7), state);
    wrong += state.state != Loom::Settings::TaskProcessState::Stopped;
    // Changing is not.
    S::ProductData evil_product;
    evil_product.productId = 66;
    evil_product.path = std::wstring(evil.begin(), evil.end());
    S::CommandError error;
    commands.RegisterProduct(evil_product, error);
    wrong += error.type != ErrorType::AccessDenied;
    evil_product.productId = 7;
    protocol::SyncClientHelpers::SendCommand(client.Client(), 0, Commands::SetProductSettings, 0,
                                             0, evil_product, error);
    wrong += error.type != ErrorType::AccessDenied;
    for (auto send : {&SupervisorCommandsSync::StartProduct, &SupervisorCommandsSync::StopProduct,
                      &SupervisorCommandsSync::UnregisterProduct}) {
      error = S::CommandError();
      (commands.*send)(S::ProductIdData(7), error);
      wrong += error.type != ErrorType::AccessDenied;
    }
    S::StartTaskProcessData task;
    task.productId = 7;
    task.path = evil_product.path;
    S::ResultData started;
    protocol::SyncClientHelpers::SendCommand(client.Client(), 0, Commands::StartTaskProcess, 0, 0,
                                             task, started);
    wrong += !(started == S::ResultData(-1, S::CommandError(ErrorType::AccessDenied)));
    protocol::SyncClientHelpers::SendCommand(client.Client(), 0, Commands::StopTaskProcess, 0, 0,
                                             S::TaskProcessIdData(1), error);
    wrong += error.type != ErrorType::AccessDenied;
    commands.Stop(error);
    wrong += error.type != ErrorType::AccessDenied;
    return wrong;
  });
  EXPECT_EQ(refused, 0) << "commands not refused to uid 65534";

  S::ProductListResultData list;
  Connect()->Commands().GetProductList(list);
  ASSERT_EQ(list.products.size(), 1u);
  EXPECT_EQ(list.products[0]->productId, 7);
  S::ProductResultData settings;
  Connect()->Commands().GetProductSettings(S::ProductIdData(7), settings);
  EXPECT_EQ(settings.data.path, L"/opt/bl");
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_FALSE(ran_out_) << "the refused Stop stopped the supervisor";
  std::size_t traced = 0;
  for (const auto& line : trace->Lines())
    traced += line.find("Refused RegisterProduct to pid ") != std::string::npos &&
              line.find(" uid 65534 gid 65534: only root may change what runs") !=
                  std::string::npos;
  EXPECT_EQ(traced, 1u);
}

// A small file system, filled up: what the registry holds stays, and what
// cannot be written is a clear error instead of a success or a wrong answer.
TEST_F(MainSupervisorTest, AFullDiskUnderTheRegistryIsAClearErrorAndLosesNothing) {
  CommonFiles::testing::SmallFileSystem disk(folder / "disk");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  const std::string registry = folder / "disk/registry.db";
  supervisor::svr_config_->PathToStorage = registry;
  {
    Storage earlier(registry);
    IStorage::ProductType product;
    product.product_id = 5;
    product.bl_path = L"/opt/bl";
    product.startup_enable = false;
    earlier.CreateProduct(product);
    earlier.AddBL(5, L"/run/bl", L"/run/bl_control");
    earlier.AddTaskProcess(5, L"/opt/task", Loom::Settings::TaskProcessType::Task);
  }
  disk.Fill();
  try {
    supervisor refused(watchdog->supervisor_out, watchdog->supervisor_in);
    ADD_FAILURE() << "started on a full disk";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_THAT(e.Description(), ::testing::HasSubstr("database or disk is full"));
  }
  disk.Free();

  // Nothing stored was lost; with room again, the service comes up.
  watchdog = std::make_unique<StandInBigWatchdog>();
  Start();
  S::ProductListResultData list;
  Connect()->Commands().GetProductList(list);
  ASSERT_EQ(list.products.size(), 1u);
  EXPECT_EQ(list.products[0]->productId, 5);

  // A registration the full disk cannot take is an execution error that
  // says why, not "already exists", and registers nothing.
  disk.Fill();
  S::ProductData product;
  product.productId = 6;
  product.path = L"/opt/bl6";
  product.autostart = false;
  S::CommandError error;
  Connect()->Commands().RegisterProduct(product, error);
  EXPECT_EQ(error.type, ErrorType::ExecutionError);
  EXPECT_THAT(CommonFiles::conv::ConvertWString()(error.message),
              ::testing::HasSubstr("database or disk is full"));
  Connect()->Commands().GetProductList(list);
  EXPECT_EQ(list.products.size(), 1u);
  disk.Free();
  Stop();
  Join();
  main_.reset();
  Storage after(registry);
  std::vector<IStorage::ProductType> rows;
  after.GetProducts(rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].product_id, 5);
}

TEST(ListenerProbeTest, BoundedAgainstAListenerThatDoesNotAccept) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "sv.sock";
  EXPECT_EQ(ProbeListener(path, std::chrono::milliseconds(0)), ListenerProbe::NotListening);
  {
    Net::LocalSocket stale;
    ASSERT_EQ(stale.Listen(Net::Net_addr<1>(path), 1), 0);
  }
  EXPECT_EQ(ProbeListener(path, std::chrono::milliseconds(0)), ListenerProbe::NotListening);
  ::unlink(path.c_str());

  // A listener that never accepts, its backlog filled.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = LocalAddress(path);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> fillers;
  while (ProbeListener(path, std::chrono::milliseconds(0)) == ListenerProbe::Answering) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      break;
    }
    fillers.push_back(fd);
    ASSERT_LT(fillers.size(), 1000u);
  }
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(ProbeListener(path, std::chrono::milliseconds(300)), ListenerProbe::NotAnswering);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
  for (int fd : fillers) ::close(fd);
  ::close(listener);

  EXPECT_THROW(ProbeListener(std::string(200, 'x'), std::chrono::milliseconds(0)), Net::Error);
}

TEST(PeerCheckTest, RootTheUserOrTheGroup) {
  const struct {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
    bool allowed;
  } cases[] = {{0, 999, {}, true},          {500, 999, {}, true},
               {999, 600, {}, true},        {999, 999, {}, false},
               {999, 999, {27, 600}, true},  // the group among its supplementary ones
               {999, 999, {27, 601}, false}};
  for (const auto& c : cases) {
    PeerCredentials peer;
    peer.uid = c.uid;
    peer.gid = c.gid;
    peer.groups = c.groups;
    EXPECT_EQ(PeerMayControl(peer, 500, 600), c.allowed) << c.uid << " " << c.gid;
  }
}


// One user other than root holds at most its share of the control socket's
// slots; root, who has a reserve of its own, is served meanwhile.
// One request on a new connection to the control socket, by system calls
// alone: the connection when its answer came whole, -1 when it was closed
// unanswered (refused).
int AskOnANewConnection(const sockaddr_un& address, const std::string& request) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  auto whole = [fd](void* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
      const ssize_t n = ::read(fd, static_cast<char*>(data) + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  };
  const timeval limit{30, 0};
  unsigned char field[4];
  bool answered =
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0 &&
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size()) &&
      whole(field, sizeof field);
  std::size_t length = answered ? CommonFiles::Transport::GetPacketLength(field) : 0;
  char sink[4096];
  while (answered && length > 0) {
    const std::size_t part = std::min(length, sizeof sink);
    answered = whole(sink, part);
    length -= part;
  }
  if (answered) return fd;
  ::close(fd);
  return -1;
}

// Opens a user's share of served connections into `held` and tries one
// more: 0 when that one is refused, 1 when it is served, 2 when a
// connection of the share was never served. System calls alone: it also
// runs in a forked copy of this process, where a lock that one of its
// threads held at the fork stays held.
int TakeTheShare(const sockaddr_un& address, const std::string& request, int* held) {
  for (std::size_t i = 0; i < kPerUserConnections; ++i) {
    // A client that ended before (Start's own) may hold its slot a moment:
    // tried for up to 30 s.
    held[i] = -1;
    for (int attempt = 0; attempt < 1500 && held[i] < 0; ++attempt) {
      held[i] = AskOnANewConnection(address, request);
      const timespec pause{0, 20 * 1000 * 1000};
      if (held[i] < 0) ::nanosleep(&pause, nullptr);
    }
    if (held[i] < 0) return 2;
  }
  const int more = AskOnANewConnection(address, request);
  if (more < 0) return 0;
  ::close(more);
  return 1;
}

TEST_F(MainSupervisorTest, OneUserGetsAShareAndRootAlwaysASlot) {
  // The clock stands still: no connection of the share has been idle long
  // enough to give its slot to the one more.
  Net::testing::ManualLoopClock clock(1000);
  const bool root = ::getuid() == 0;
  const std::string request = testing::FramedProductListRequest();
  const sockaddr_un address = LocalAddress(supervisor::svr_config_->ListenAddress);
  int held[kPerUserConnections];
  const char* const outcome = "0: the share served and one more refused; 1: one more served; "
                              "2: a connection of the share never served";
  if (!root) {
    Start();
    EXPECT_EQ(TakeTheShare(address, request, held), 0) << outcome;
    for (int fd : held) ::close(fd);
    return;
  }
  appinfo_->user = 65534;  // the account the share is tried with
  appinfo_->group = 65534;
  ::chmod(folder.path().c_str(), 0755);  // it reaches the socket
  // The other account's process is forked before the supervisor's threads
  // exist, and does nothing but system calls.
  int go[2], filled[2], done[2];
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(filled), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    int status = 90;
    char byte = 0;
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
        ::read(go[0], &byte, 1) == 1) {
      status = TakeTheShare(address, request, held);
      // The share stays held while root asks.
      const char result = static_cast<char>(status);
      if (::write(filled[1], &result, 1) != 1 || ::read(done[0], &byte, 1) != 1) status = 92;
    }
    ::_exit(status);
  }
  ASSERT_GT(child, 0);
  // However the test ends, the child does not outlive it.
  struct Reaper {
    pid_t pid;
    int status = -1;
    ~Reaper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  for (int fd : {go[0], filled[1], done[0]}) ::close(fd);
  Start();
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  char result = -1;
  ASSERT_EQ(::read(filled[0], &result, 1), 1);
  EXPECT_EQ(result, 0) << outcome;
  S::ProductListResultData list;
  Connect()->Commands().GetProductList(list);  // root, with the share taken
  EXPECT_TRUE(list.error.IsOk());
  ASSERT_EQ(::write(done[1], "d", 1), 1);
  CommonFiles::testing::PollUntil(
      [&] { return ::waitpid(child, &reaper.status, WNOHANG) == child; },
      "the other account's process to end");
  reaper.pid = 0;
  EXPECT_TRUE(WIFEXITED(reaper.status) && WEXITSTATUS(reaper.status) == 0) << reaper.status;
  for (int fd : {go[1], filled[0], done[1]}) ::close(fd);
}

// The accounts of the tests below: the service's configured user, and
// other users whose group is the service's.
constexpr uid_t kServiceUser = 54001;
constexpr gid_t kServiceGroup = 54000;
constexpr uid_t kGroupMember = 54010;  // and the uids after it

// Whether the other end closed `fd` (the end of data is waiting).
bool ClosedByTheServer(int fd) {
  pollfd ready{fd, POLLIN, 0};
  char byte;
  return ::poll(&ready, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_PEEK) == 0;
}

// Served connections of one account, closed with the object.
struct Held {
  std::vector<int> fds;
  ~Held() {
    for (int fd : fds) ::close(fd);
  }
};

class ServiceAccountsTest : public MainSupervisorTest {
 protected:
  void SetUp() override {
    MainSupervisorTest::SetUp();
    if (::getuid() != 0) return;
    appinfo_->user = static_cast<int>(kServiceUser);
    appinfo_->group = static_cast<int>(kServiceGroup);
    ::chmod(folder.path().c_str(), 0755);  // the other accounts reach the socket
  }
  // Connections of `uid` (group kServiceGroup), each served one request,
  // opened into `held` until one is refused or `most` are open. The count,
  // or -1 when the account could not be taken.
  int OpenServed(uid_t uid, std::size_t most, Held& held) {
    const sockaddr_un address = LocalAddress(supervisor::svr_config_->ListenAddress);
    const std::string request = testing::FramedProductListRequest();
    std::vector<int> opened;
    const int status = AsUser(uid, kServiceGroup, [&] {
      while (opened.size() < most) {
        const int fd = AskOnANewConnection(address, request);
        if (fd < 0) break;
        opened.push_back(fd);
      }
      return 0;
    });
    held.fds.insert(held.fds.end(), opened.begin(), opened.end());
    return status == 0 ? static_cast<int>(opened.size()) : -1;
  }
};

// Members of the service's group, each holding its share of connections
// that stay busy, leave the service's configured user its own slots: the
// shared ones run out for them, not for it (nor for root).
TEST_F(ServiceAccountsTest, TheServiceUserIsNeverLockedOut) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as other accounts";
  // The clock stands still: every connection counts as busy, none gives
  // its slot away.
  Net::testing::ManualLoopClock clock(1000);
  Start();
  Held members;
  int taken = 0;
  for (uid_t member = kGroupMember; member < kGroupMember + 4; ++member) {
    const int opened = OpenServed(member, kPerUserConnections, members);
    ASSERT_GE(opened, 0) << "cannot act as uid " << member;
    taken += opened;
  }
  EXPECT_EQ(static_cast<std::size_t>(taken),
            kMaxControlConnections - kRootConnections - kServiceConnections);
  Held extra;
  EXPECT_EQ(OpenServed(kGroupMember + 4, 1, extra), 0) << "a fifth member found a slot";

  Held service;
  EXPECT_EQ(OpenServed(kServiceUser, kServiceConnections, service),
            static_cast<int>(kServiceConnections));
  S::ProductListResultData list;
  Connect()->Commands().GetProductList(list);  // root, beside them all
  EXPECT_TRUE(list.error.IsOk());
}

// Connections are not closed for their silence while slots are free, however
// long; a newcomer that finds none takes the slot of the connection silent
// the longest, and only that one is closed.
TEST_F(ServiceAccountsTest, AnIdleConnectionIsClosedOnlyForANewcomer) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as other accounts";
  Net::testing::ManualLoopClock clock(1000);
  Start();
  Held share;
  for (std::size_t i = 0; i < kPerUserConnections; ++i) {
    clock.Set(1000 + static_cast<long>(i));  // the first is the longest silent
    ASSERT_EQ(OpenServed(kGroupMember, 1, share), 1) << "connection " << i;
  }

  // An hour later, with the worker's loop running its cycles (and timers).
  clock.Set(1000 + 3600);
  S::ProductListResultData list;
  for (int i = 0; i < 3; ++i) Connect()->Commands().GetProductList(list);
  for (int fd : share.fds) ASSERT_FALSE(ClosedByTheServer(fd)) << "closed for its silence";

  Held more;
  ASSERT_EQ(OpenServed(kGroupMember, 1, more), 1) << "the newcomer was refused";
  CommonFiles::testing::PollUntil([&] { return ClosedByTheServer(share.fds.front()); },
                                  "the longest idle connection to close");
  for (std::size_t i = 1; i < share.fds.size(); ++i)
    EXPECT_FALSE(ClosedByTheServer(share.fds[i])) << "connection " << i;
}

// Members of the service's group fill the shared slots, some with
// connections whose answers they leave unread (the supervisor holds those
// queued up to its bound), and churn them: every second of the loop's clock
// each of them opens one more, which takes the slot silent the longest.
// Between the newcomers root and the service's configured user ask on new
// connections, as a control tool would. A connection closed to make room
// goes at once, with whatever it had queued: it never keeps a descriptor
// that the acceptor counts against root's and the service user's reserves.
TEST_F(ServiceAccountsTest, ChurningMembersNeverLockRootOrTheServiceUserOut) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as other accounts";
  Net::testing::ManualLoopClock clock(1000);
  Start();
  const std::string path = supervisor::svr_config_->ListenAddress;
  const sockaddr_un address = LocalAddress(path);
  const std::string request = testing::FramedProductListRequest();
  const Net::ServerBudget& budget = main_->ControlBudget();
  constexpr uid_t kMembers = 4;
  constexpr std::size_t kShared = kMaxControlConnections - kRootConnections - kServiceConnections;
  constexpr std::size_t kEach = kShared / kMembers;
  // Per member, the first to be silent: their answers wait unread. Their
  // requests outnumber what the socket and the supervisor's bound of unread
  // answers take together, so the supervisor stops reading each of them with
  // its queue full.
  constexpr std::size_t kUnread = 8;
  std::string requests;
  for (int i = 0; i < 2000; ++i) requests += request;

  Held members;
  for (uid_t member = kGroupMember; member < kGroupMember + kMembers; ++member) {
    const int status = AsUser(member, kServiceGroup, [&] {
      for (std::size_t i = 0; i < kUnread; ++i) {
        const std::size_t before = budget.held.load();
        const int fd = RawConnect(path);
        members.fds.push_back(fd);
        if (!SendAll(fd, requests)) return 1;
        CommonFiles::testing::PollUntil(
            [&] { return budget.held.load() > before + kControlUnsentLimit; },
            "the supervisor to hold a silent member's answers at their bound");
      }
      return 0;
    });
    ASSERT_EQ(status, 0) << "uid " << member;
  }
  clock.Set(1001);
  for (uid_t member = kGroupMember; member < kGroupMember + kMembers; ++member)
    ASSERT_EQ(OpenServed(member, kEach - kUnread, members), static_cast<int>(kEach - kUnread))
        << "uid " << member;
  Held refused_member;
  ASSERT_EQ(OpenServed(kGroupMember + kMembers, 1, refused_member), 0)
      << "the shared slots were not full";

  // Twice as many rounds as there are connections with unread answers: the
  // newcomers take every one of those slots, then each other's.
  constexpr long kRounds = 2 * static_cast<long>(kUnread);
  // All within the time-out of unread answers: no connection ends for it.
  static_assert(1001 + kIdleSeconds + kRounds < 1000 + kStalledRequestSeconds);
  int newcomers_refused = 0, root_refused = 0, service_refused = 0;
  long seconds_locked_out = 0;
  Held newcomers;
  for (long round = 0; round < kRounds; ++round) {
    clock.Set(1001 + kIdleSeconds + round);
    for (uid_t member = kGroupMember; member < kGroupMember + kMembers; ++member)
      if (OpenServed(member, 1, newcomers) != 1) ++newcomers_refused;
    const int root = AskOnANewConnection(address, request);
    const int service = AsUser(kServiceUser, kServiceGroup, [&] {
      const int fd = AskOnANewConnection(address, request);
      if (fd < 0) return 1;
      ::close(fd);
      return 0;
    });
    if (root < 0) ++root_refused;
    if (service != 0) ++service_refused;
    if (root < 0 || service != 0) ++seconds_locked_out;
    if (root >= 0) ::close(root);
  }
  EXPECT_EQ(root_refused, 0) << "of " << kRounds << " tries by root";
  EXPECT_EQ(service_refused, 0) << "of " << kRounds << " tries by the service's user";
  EXPECT_EQ(seconds_locked_out, 0) << "of " << kRounds << " seconds of the loop's clock";
  EXPECT_EQ(newcomers_refused, 0) << "of " << kRounds * kMembers << " newcomers";
  // What the closed connections had queued was let go with them.
  CommonFiles::testing::PollUntil([&] { return budget.held.load() < kControlUnsentLimit; },
                                  "the closed connections' answers to be let go");
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
