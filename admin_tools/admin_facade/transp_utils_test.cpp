#include "admin_tools/admin_facade/transp_utils.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "libnet/testing/request_deadline.h"

#include "admin_tools/admin_facade/testing/silent_service.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "bl_iface/settings_manager_proxy.h"
#include "common_files/testing/bounded_wait.h"
#include "libnet/address.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"
#include "libnet/request_deadline.h"

namespace Vigil {
namespace {

using admin_facade_testing::SilentService;
using admin_facade_testing::StandinProduct;

template <class F>
std::string Outcome(F road) {
  try {
    return "ok:" + road();
  } catch (const std::exception& e) {
    return e.what();
  }
}

class DiscoveryTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(product_.folder / name) << text;
  }
  std::string Path(const std::string& name) const { return product_.folder / name; }
  static std::string Address() { return Outcome(TranspUtils::get_supervisor_addr_from_config); }

  StandinProduct product_;
};

TEST_F(DiscoveryTest, FollowsTheTwoFilesInTheDesktopClientsWords) {
  struct Case {
    std::string app_info;  // %CONF% stands for the supervisor configuration's path
    std::string sv_conf;
    std::string outcome;
  };
  const Case cases[] = {
      {"[BVFW]\nCONF=%CONF%\n", "ListenAddress=/run/sv.sock\n[x]\nListenAddress=no\n",
       "ok:/run/sv.sock"},
      {"[bvfw]\nconf=%CONF%\n", "ListenAddress=\"/tmp/supervisor\"\n", "ok:/tmp/supervisor"},
      {"[bvfw]\nconf=%CONF%\n", "listenaddress=\"\n", "Can't parse supervisor config file %CONF%"},
      {"[bvfw]\nconf=%CONF%\n", "ListenAddress=\n", "ok:"},
      // The key as the supervisor reads it: in another case it is another key.
      {"[bvfw]\nconf=%CONF%\n", "listenaddress=/x\n", "Can't find key listenaddress in section "},
      {"[bvfw]\nconf=%CONF%\n", "listenaddress=/a\nListenAddress=/b\n", "ok:/b"},
      {"[other]\nconf=%CONF%\n", "", "Can't find section bvfw"},
      {"[bvfw]\nconfx=%CONF%\n", "", "Can't find key conf in section bvfw"},
      {"[bvfw]\nconf=%CONF%\n", "[s]\nListenAddress=/x\n",
       "Can't find key listenaddress in section "},
  };
  for (const Case& c : cases) {
    std::string app_info = c.app_info;
    app_info.replace(app_info.find("%CONF%"), 6, Path("sv.conf"));
    Write("1415", app_info);
    Write("sv.conf", c.sv_conf);
    std::string outcome = c.outcome;
    if (const auto at = outcome.find("%CONF%"); at != std::string::npos)
      outcome.replace(at, 6, Path("sv.conf"));
    EXPECT_EQ(Address(), outcome) << c.app_info << c.sv_conf;
  }
  // An address with a NUL is refused in the words the supervisor uses.
  Write("1415", "[bvfw]\nconf=" + Path("sv.conf") + "\n");
  Write("sv.conf", std::string("ListenAddress=/a\0b\n", 19));
  EXPECT_EQ(Address(), "The ListenAddress setting holds a NUL or another control character.");
}

TEST_F(DiscoveryTest, FilesThatCannotBeRead) {
  ASSERT_EQ(::unlink(Path("1415").c_str()), 0);
  EXPECT_EQ(Address(), "Could't access to the file " + Path("1415") +
                           ", reason: No such file or directory");
  Write("1415", "[bvfw]\nconf=" + Path("missing.conf") + "\n");
  EXPECT_EQ(Address(), "Could't access to the file " + Path("missing.conf") +
                           ", reason: No such file or directory");
  // A pipe would hold the reader without limit.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  Write("1415", "[bvfw]\nconf=" + Path("fifo") + "\n");
  EXPECT_EQ(Address(),
            "Could't access to the file " + Path("fifo") + ", reason: not a regular file");
}

TEST_F(DiscoveryTest, ReachesTheBusinessLogicService) {
  auto transport = TranspUtils::get_bl_transport();
  BLIface::Proxy::SettingsManagerSync manager(BLIface::Proxy::CreateBLSyncClient(transport));
  std::vector<BLIface::Proxy::TaskP> tasks;
  manager.GetTaskList(tasks);
  EXPECT_EQ(tasks.size(), 12u);
  EXPECT_EQ(product_.supervisor.BLAddressRequests(), 1);
  // Nothing is cached: the next transport asks again.
  TranspUtils::get_bl_transport();
  EXPECT_EQ(product_.supervisor.BLAddressRequests(), 2);
  EXPECT_EQ(TranspUtils::get_bl_address(Path("sv.sock")), Path("bl"));
  EXPECT_TRUE(TranspUtils::get_sv_transport());
}

TEST_F(DiscoveryTest, EveryFailureOfTheRoadHasItsMessage) {
  const auto bl = [] {
    TranspUtils::get_bl_transport();
    return std::string();
  };
  product_.supervisor.SetBLAddress("");
  EXPECT_EQ(Outcome(bl), "Couldn't get bussiness logic address from supervisor (" +
                             Path("sv.sock") + ") for Product ID = 1415");
  product_.supervisor.SetBLAddressOutcome(Standins::SupervisorStandin::ErrorType::ProductNotFound);
  EXPECT_EQ(Outcome(bl), "Couldn't get bussiness logic address from supervisor (" +
                             Path("sv.sock") + ") for Product ID = 1415");

  Write("sv.conf", "ListenAddress=\n");
  EXPECT_EQ(Outcome(bl), "Couldn't read configuration file or Supervisor address was not set.");
  EXPECT_EQ(Outcome([] {
              TranspUtils::get_sv_transport();
              return std::string();
            }),
            "Couldn't read configuration file or Supervisor address was not set.");

  // The supervisor stopped: the connection's own error.
  Write("sv.conf", "ListenAddress=" + Path("nobody.sock") + "\n");
  try {
    TranspUtils::get_bl_transport();
    FAIL() << "no exception";
  } catch (const Net::Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Connection error : ", 0), 0u) << e.what();
  }
}

// A service that takes the connection and never answers: the request fails
// once the deadline has passed, in words that say so.
TEST_F(DiscoveryTest, AServiceThatDoesNotAnswerFailsTheRequestAtTheDeadline) {
  const SilentService service(Path("silent.sock"));
  const std::string& silent = service.path();
  product_.supervisor.SetBLAddress(silent);
  Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(50));

  BLIface::Proxy::SettingsManagerSync manager(
      BLIface::Proxy::CreateBLSyncClient(TranspUtils::get_bl_transport()));
  std::vector<BLIface::Proxy::TaskP> tasks;
  try {
    manager.GetTaskList(tasks);
    FAIL() << "no exception";
  } catch (const TranspUtils::DeadlineError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The service at " + silent + " did not answer within 50 ms");
  }
  EXPECT_STREQ(TranspUtils::DeadlineError("/x", 30000).what(),
               "The service at /x did not answer within 30 s");
}


// The thread's call bound ends the wait long before the request deadline, in
// the bound's words; the connection is then out of step and refuses every
// later use at once, and the services count as not answering until an answer
// arrives on any connection again.
TEST_F(DiscoveryTest, TheCallBoundEndsTheWaitAndMarksTheServicesNotAnswering) {
  const SilentService silent(Path("silent.sock"));
  auto transport = TranspUtils::connect_bl(silent.path());
  BLIface::Proxy::SettingsManagerSync manager(BLIface::Proxy::CreateBLSyncClient(transport));
  std::vector<BLIface::Proxy::TaskP> tasks;
  {
    const TranspUtils::CallBound bound(std::chrono::milliseconds(50));
    EXPECT_EQ(TranspUtils::CallBound::Current(), std::chrono::milliseconds(50));
    EXPECT_EQ(Outcome([&] { manager.GetTaskList(tasks); return std::string(); }),
              "The service at " + silent.path() + " did not answer within 50 ms");
  }
  EXPECT_FALSE(TranspUtils::ServicesAnswering());
  // Outside the scope the thread waits the request deadline again; the
  // broken connection does not wait at all.
  EXPECT_EQ(TranspUtils::CallBound::Current(), Net::RequestDeadline());
  EXPECT_EQ(Outcome([&] { manager.GetTaskList(tasks); return std::string(); }),
            "The connection to " + silent.path() + " was dropped after a request that got no answer");
  EXPECT_FALSE(TranspUtils::ServicesAnswering());

  BLIface::Proxy::SettingsManagerSync healthy(
      BLIface::Proxy::CreateBLSyncClient(TranspUtils::get_bl_transport()));
  healthy.GetTaskList(tasks);
  EXPECT_EQ(tasks.size(), 12u);
  EXPECT_TRUE(TranspUtils::ServicesAnswering());
}

// A service that stops half-way through its answer: the bound covers the
// whole answer, not only its first bytes, so the wait ends at the bound and
// not at the request deadline (ten minutes here, which the test's own wait
// limit would show).
TEST_F(DiscoveryTest, TheCallBoundCoversAnAnswerThatStopsHalfWay) {
  Net::testing::ScopedRequestDeadline deadline(std::chrono::minutes(10));
  const std::string path = Path("halfway.sock");
  Net::LocalSocket listener;
  ASSERT_EQ(listener.Listen(Net::Net_addr<1>(path), 4), 0) << listener.LastErrStr();
  auto peer = std::make_shared<Net::LocalSocket>();
  std::thread service([&] {
    if (listener.Accept(peer) != 0) return;
    char request[4096];
    if (::read(peer->get_fd(), request, sizeof request) <= 0) return;
    // A length field for 64 bytes, and 8 of them.
    const char half[12] = {0, 0, 0, 64, 1, 2, 3, 4, 5, 6, 7, 8};
    if (::write(peer->get_fd(), half, sizeof half) != static_cast<ssize_t>(sizeof half)) return;
    // Quiet until the client's side goes or the test lets it go.
    while (::read(peer->get_fd(), request, sizeof request) > 0) {
    }
  });
  std::atomic<bool> ended{false};
  std::string outcome;
  std::thread caller([&] {
    const TranspUtils::CallBound bound(std::chrono::milliseconds(50));
    BLIface::Proxy::SettingsManagerSync manager(
        BLIface::Proxy::CreateBLSyncClient(TranspUtils::connect_bl(path)));
    std::vector<BLIface::Proxy::TaskP> tasks;
    outcome = Outcome([&] { manager.GetTaskList(tasks); return std::string(); });
    ended.store(true);
  });
  // On every way out both threads are let go (the peer's socket shut) and
  // joined.
  struct Joiner {
    std::shared_ptr<Net::LocalSocket>& peer;
    std::thread& service;
    std::thread& caller;
    ~Joiner() {
      if (peer->get_fd() >= 0) ::shutdown(peer->get_fd(), SHUT_RDWR);
      if (caller.joinable()) caller.join();
      if (service.joinable()) service.join();
    }
  } joiner{peer, service, caller};
  CommonFiles::testing::PollUntil([&] { return ended.load(); },
                                  "the call ended at its bound", std::chrono::seconds(20));
  caller.join();
  EXPECT_EQ(outcome, "The service at " + path + " did not answer within 50 ms");
}

// A bound is never longer than the request deadline.
TEST_F(DiscoveryTest, NoBoundOutlastsTheRequestDeadline) {
  std::vector<BLIface::Proxy::TaskP> tasks;
  {
    Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(40));
    const TranspUtils::CallBound bound(std::chrono::seconds(5));
    EXPECT_EQ(TranspUtils::CallBound::Current(), std::chrono::milliseconds(40));
    const SilentService silent(Path("silent.sock"));
    BLIface::Proxy::SettingsManagerSync manager(
        BLIface::Proxy::CreateBLSyncClient(TranspUtils::connect_bl(silent.path())));
    EXPECT_EQ(Outcome([&] { manager.GetTaskList(tasks); return std::string(); }),
              "The service at " + silent.path() + " did not answer within 40 ms");
    EXPECT_FALSE(TranspUtils::ServicesAnswering());
  }
  // The answer that ends the state comes under the usual deadline: a loaded
  // machine may take longer than 40 ms to give it.
  BLIface::Proxy::SettingsManagerSync(BLIface::Proxy::CreateBLSyncClient(TranspUtils::get_bl_transport()))
      .GetTaskList(tasks);
  EXPECT_TRUE(TranspUtils::ServicesAnswering());
}

// A refused connection is no hang: a service that is gone ends the state.
TEST_F(DiscoveryTest, ARefusedConnectionEndsTheNotAnsweringState) {
  const SilentService silent(Path("silent.sock"));
  BLIface::Proxy::SettingsManagerSync manager(
      BLIface::Proxy::CreateBLSyncClient(TranspUtils::connect_bl(silent.path())));
  std::vector<BLIface::Proxy::TaskP> tasks;
  const TranspUtils::CallBound bound(std::chrono::milliseconds(30));
  EXPECT_THROW(manager.GetTaskList(tasks), TranspUtils::DeadlineError);
  EXPECT_FALSE(TranspUtils::ServicesAnswering());
  EXPECT_THROW(TranspUtils::connect_bl(Path("nobody.sock")), Net::Error);
  EXPECT_TRUE(TranspUtils::ServicesAnswering());
}

// A raised cancel flag ends a wait that the request deadline would let last
// 30 s, whether it was raised before the request or from another thread
// during the wait; the connection is then out of step.
TEST_F(DiscoveryTest, ACancelFlagEndsTheWait) {
  for (const bool before : {true, false}) {
    SCOPED_TRACE(before ? "raised before" : "raised during the wait");
    const SilentService silent(Path(before ? "before.sock" : "during.sock"));
    BLIface::Proxy::SettingsManagerSync manager(
        BLIface::Proxy::CreateBLSyncClient(TranspUtils::connect_bl(silent.path())));
    std::atomic<bool> cancel{before};
    std::thread raiser;
    if (!before) raiser = std::thread([&cancel] { cancel.store(true); });
    std::vector<BLIface::Proxy::TaskP> tasks;
    {
      const TranspUtils::CallBound bound(Net::RequestDeadline(), &cancel);
      EXPECT_EQ(TranspUtils::CallBound::CurrentCancel(), &cancel);
      EXPECT_EQ(Outcome([&] { manager.GetTaskList(tasks); return std::string(); }),
                "The request to " + silent.path() + " was cancelled");
    }
    if (raiser.joinable()) raiser.join();
    EXPECT_EQ(TranspUtils::CallBound::CurrentCancel(), nullptr);
    EXPECT_EQ(Outcome([&] { manager.GetTaskList(tasks); return std::string(); }),
              "The connection to " + silent.path() + " was dropped after a request that got no answer");
  }
}

TEST_F(DiscoveryTest, ParameterOfTheApplicationInformationFile) {
  ::mkdir(Path("var").c_str(), 0700);
  Write("1415", "[paths]\nvar=" + Path("var") + "\nnone=" + Path("none") + "\n");
  EXPECT_EQ(ConfigParser::read_param_from_product_config("var", "paths"), Path("var"));
  const auto param = [](const char* key, const char* section) {
    return Outcome([=] { return ConfigParser::read_param_from_product_config(key, section); });
  };
  EXPECT_EQ(param("none", "paths"), "there is no neseccary permission for directory ");
  EXPECT_EQ(param("var", "other"), "Can't find section other");
  EXPECT_EQ(param("x", "paths"), "Can't find key x in section paths");
  ASSERT_EQ(::unlink(Path("1415").c_str()), 0);
  EXPECT_EQ(param("var", "paths"),
            "can't read file from config " + Path("1415") + ": No such file or directory");
}

}  // namespace
}  // namespace Vigil
