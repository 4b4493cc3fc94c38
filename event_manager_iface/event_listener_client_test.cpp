// The application's listening socket: its name, mode and removal, who may
// connect, and what each kind of request becomes at the application's
// handlers, driven by a fake event manager over a real socket.
#include "event_manager_iface/event_listener_client.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"
#include "event_manager_iface/testing/fake_event_sender.h"
#include "libnet/limits.h"
#include "libnet/poll_loop.h"
#include "libnet/testing/unread_flood.h"

namespace EventManagerIface {
namespace {

using EventManagerIface::testing::Answer;
using EventManagerIface::testing::FakeEventSender;
using Loom::protocol::Error;

struct Call {
  std::string operation;
  unsigned long long first, second, third;
};

// Records every call in order; throws from one operation when told to.
class RecordingHandlers : public Events::IEventHandlers {
 public:
#define RECORD_(id, name, suffix, payload)                                           \
  void On##suffix(const payload&, unsigned long long task, unsigned long long second) \
      override {                                                                     \
    Record({"On" #suffix, task, second, 0});                                         \
    if (throw_on == "On" #suffix) throw std::runtime_error("the handler gave up");   \
  }
  HALVGARD_EVENT_TABLE(RECORD_)
#undef RECORD_

  void OnUnknownEventHandler(unsigned long long id, unsigned long long task,
                             unsigned long long second) override {
    Record({"OnUnknownEventHandler", id, task, second});
  }
  void OnErrorHandler(const Error& error) override {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      errors.push_back(error);
    }
    Record({"OnErrorHandler", static_cast<unsigned long long>(error.Code()), 0, 0});
    if (throw_on == "OnErrorHandler") throw error;  // as the desktop client's does
  }

  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls;
  }
  std::vector<Error> Errors() {
    std::lock_guard<std::mutex> guard(mutex_);
    return errors;
  }

  std::string throw_on;

 private:
  void Record(Call call) {
    std::lock_guard<std::mutex> guard(mutex_);
    calls.push_back(std::move(call));
  }
  std::mutex mutex_;
  std::vector<Call> calls;
  std::vector<Error> errors;
};

class EventListenerClientTest : public ::testing::Test {
 protected:
  ~EventListenerClientTest() override {
    manager->Stop();
    if (loop.joinable()) loop.join();
  }

  void Listen(AsyncEventListenerClient::Handler::FailureSink sink = {}) {
    client = std::make_unique<AsyncEventListenerClient>(manager, folder.path(), "event_listener",
                                                        handlers, std::move(sink));
    loop = std::thread([this] { manager->Start(false); });
  }

  // Listens with a failure sink that keeps the text of each failure handed
  // to it.
  void ListenRecordingFailures() {
    Listen([this](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> guard(failures_mutex_);
        failures_.push_back(e.what());
      }
    });
  }
  std::vector<std::string> Failures() {
    std::lock_guard<std::mutex> guard(failures_mutex_);
    return failures_;
  }

  // The next answer, which must come.
  static Answer Next(FakeEventSender& sender, const char* waited_for) {
    auto answer = sender.Receive();
    if (!answer) {
      ADD_FAILURE() << "no answer within 30 s: " << waited_for;
      return {};
    }
    return *answer;
  }

  CommonFiles::testing::TempFolder folder;
  std::shared_ptr<Net::Manager> manager = std::make_shared<Net::Manager>();
  std::shared_ptr<RecordingHandlers> handlers = std::make_shared<RecordingHandlers>();
  std::unique_ptr<AsyncEventListenerClient> client;
  std::thread loop;

 private:
  std::mutex failures_mutex_;
  std::vector<std::string> failures_;
};

TEST_F(EventListenerClientTest, NamesAreFreshPrivateAndGoWithTheListener) {
  const mode_t old_mask = ::umask(0);  // the mode must not depend on it
  Listen();
  AsyncEventListenerClient second(manager, folder.path(), "event_listener", handlers);
  ::umask(old_mask);

  char pid[32];
  std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(::getpid()));
  const std::regex form(std::regex_replace(folder.path(), std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                           R"(\$&)") +
                        "/event_listener" + pid + "[0-9a-f]{4,}");
  const std::string first_path = client->GetListenAddr();
  EXPECT_TRUE(std::regex_match(first_path, form)) << first_path;
  EXPECT_TRUE(std::regex_match(second.GetListenAddr(), form)) << second.GetListenAddr();
  EXPECT_NE(first_path, second.GetListenAddr());

  struct stat info {};
  ASSERT_EQ(::stat(first_path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  manager->Stop();
  loop.join();
  client.reset();
  EXPECT_NE(::access(first_path.c_str(), F_OK), 0) << "the socket file outlived its listener";
}

// The socket's folder is resolved once: whatever is put under the socket's
// path later, by swapping the folder for a link or the name for another
// node, is never removed at the end; the socket is, while its name in its
// folder still holds it.
TEST_F(EventListenerClientTest, TheEndRemovesOnlyTheSocketItBound) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    // Puts another node at `path`, the socket's, and answers where the
    // bound socket is now.
    std::string (*swap)(const fs::path& root, const std::string& path);
    bool removed;  // the socket at its name in the folder it was made in
  };
  const Case cases[] = {
      {"the folder swapped for a link", [](const fs::path& root, const std::string& path) {
         fs::rename(root / "d", root / "moved");
         fs::create_directory(root / "elsewhere");
         fs::create_directory_symlink(root / "elsewhere", root / "d");
         std::ofstream(path) << "keep me";
         return (root / "moved" / fs::path(path).filename()).string();
       },
       true},
      {"the name swapped for a file", [](const fs::path& root, const std::string& path) {
         fs::rename(path, root / "aside");
         std::ofstream(path) << "keep me";
         return (root / "aside").string();
       },
       false},
  };
  for (const Case& c : cases) {
    const fs::path root = folder.path() + "/" + std::to_string(&c - cases);
    fs::create_directories(root / "d");
    std::string path, bound;
    {
      AsyncEventListenerClient listener(manager, root / "d", "event_listener", handlers);
      path = listener.GetListenAddr();
      bound = c.swap(root, path);
      ASSERT_TRUE(fs::is_socket(bound)) << c.name;
    }
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me") << c.name;
    EXPECT_EQ(fs::exists(bound), !c.removed) << c.name;
  }
}

TEST_F(EventListenerClientTest, EveryEventReachesItsOperationWithBothHeaderValues) {
  Listen();
  FakeEventSender sender(client->GetListenAddr());
  std::vector<std::string> expected;
  unsigned long long unique = 1;
#define SEND_(id, name, suffix, payload)                                            \
  sender.SendEvent(1415, id, 100 + unique, 200 + unique, unique,                    \
                   FakeEventSender::Payload(payload()));                           \
  expected.push_back("On" #suffix);                                                 \
  ++unique;
  HALVGARD_EVENT_TABLE(SEND_)
#undef SEND_
  for (unsigned long long u = 1; u < unique; ++u) {
    const Answer a = Next(sender, "an event status");
    EXPECT_EQ(a.unique_id, u);
    EXPECT_EQ(a.status, 0u) << expected[u - 1];
  }
  const auto calls = handlers->Calls();
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].operation, expected[i]);
    EXPECT_EQ(calls[i].first, 101 + i) << "the raising task";
    EXPECT_EQ(calls[i].second, 201 + i) << "passed on as received";
  }
}

TEST_F(EventListenerClientTest, UnknownEventsAndControlCommandsAreNeverAnswered) {
  Listen();
  FakeEventSender sender(client->GetListenAddr());
  const auto bases = FakeEventSender::Payload(Loom::Events::Settings::AVBasesAttachedEventData());
  sender.SendEvent(1414, 2049, 7, 8, 1, bases);
  sender.SendEvent(1416, 3, 9, 10, 2, bases);
  sender.SendEvent(1415, 12, 11, 12, 3, bases);  // no row
  sender.SendCommand(1415, Events::kCommandStop, 4);
  sender.SendCommand(1415, Events::kCommandPause, 5);
  sender.SendCommand(1415, Events::kCommandResume, 6);
  sender.SendEvent(1415, 2049, 1, 2, 7, bases);
  // Answers keep the order of the requests: the first to come is the last
  // request's, so none of the others was answered.
  const Answer a = Next(sender, "the status of the known event");
  EXPECT_EQ(a.unique_id, 7u);
  EXPECT_EQ(a.status, 0u);

  const auto calls = handlers->Calls();
  ASSERT_EQ(calls.size(), 4u);
  const Call expected[] = {{"OnUnknownEventHandler", 2049, 7, 8},
                           {"OnUnknownEventHandler", 3, 9, 10},
                           {"OnUnknownEventHandler", 12, 11, 12},
                           {"OnAVBasesAttachedEvent", 1, 2, 0}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i].operation, expected[i].operation);
    EXPECT_EQ(calls[i].first, expected[i].first);
    EXPECT_EQ(calls[i].second, expected[i].second);
    EXPECT_EQ(calls[i].third, expected[i].third);
  }
  EXPECT_TRUE(handlers->Errors().empty()) << "an unknown event is no error";
}

TEST_F(EventListenerClientTest, APayloadThatDoesNotDecodeIsReportedOnceAndAnsweredWith5) {
  Listen();
  FakeEventSender sender(client->GetListenAddr());
  sender.SendEvent(1415, 3, 1, 0, 1, {0xff, 0x01});
  const Answer bad = Next(sender, "the status of the broken event");
  EXPECT_EQ(bad.unique_id, 1u);
  EXPECT_EQ(bad.status, 5u);
  sender.SendEvent(1415, 3, 1, 0, 2,
                   FakeEventSender::Payload(Vigil::Events::ThreatDetectedEventData()));
  const Answer good = Next(sender, "the status of the next event");
  EXPECT_EQ(good.unique_id, 2u);
  EXPECT_EQ(good.status, 0u);

  const auto errors = handlers->Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code(), 5);
  EXPECT_EQ(std::string(errors[0].Descr()).rfind("Can`t deserialize:", 0), 0u) << errors[0].Descr();
  EXPECT_EQ(handlers->Calls().back().operation, "OnThreatDetectedEvent");
}

TEST_F(EventListenerClientTest, AFailingHandlerIsHandedToTheSinkOnceAndHearsNoMore) {
  handlers->throw_on = "OnThreatDetectedEvent";
  ListenRecordingFailures();
  FakeEventSender sender(client->GetListenAddr());
  const auto threat = FakeEventSender::Payload(Vigil::Events::ThreatDetectedEventData());
  sender.SendEvent(1415, 3, 1, 0, 1, threat);
  sender.SendEvent(1415, 2049, 1, 0, 2,
                   FakeEventSender::Payload(Loom::Events::Settings::AVBasesAttachedEventData()));
  for (unsigned long long u : {1ull, 2ull}) {
    const Answer a = Next(sender, "a failure status");
    EXPECT_EQ(a.unique_id, u);
    EXPECT_EQ(a.status, 5u) << "not acknowledged as handled";
  }
  EXPECT_EQ(Failures(), std::vector<std::string>{"the handler gave up"});
  EXPECT_EQ(handlers->Calls().size(), 1u) << "the server's own report and the later event dropped";
}

// One connection announcing a packet above the limit loses that connection
// only: the handler (which, like the desktop client's, gives up on any error
// it hears) is not told, the loop goes on, and the next connection delivers.
TEST_F(EventListenerClientTest, AnOversizedPacketClosesItsConnectionAndTheListenerGoesOn) {
  handlers->throw_on = "OnErrorHandler";
  ListenRecordingFailures();
  FakeEventSender bad(client->GetListenAddr());
  // Length field (big-endian) one above 64 MiB.
  bad.SendRaw({0x04, 0x00, 0x00, 0x01});
  EXPECT_TRUE(bad.PeerClosed()) << "the oversized connection stays open";

  FakeEventSender good(client->GetListenAddr());
  good.SendEvent(1415, 3, 1, 0, 7, FakeEventSender::Payload(Vigil::Events::ThreatDetectedEventData()));
  const Answer a = Next(good, "the next connection's event");
  EXPECT_EQ(a.unique_id, 7u);
  EXPECT_EQ(a.status, 0u);
  const std::vector<std::string> failures = Failures();
  EXPECT_TRUE(failures.empty()) << failures.front();
  ASSERT_EQ(handlers->Calls().size(), 1u);
  EXPECT_EQ(handlers->Calls().back().operation, "OnThreatDetectedEvent");
}

// A sender that pipelines events and never reads their acknowledgements is
// read no further once the unread ones reach the server's bound: the
// listener's memory stays near it, and another sender is answered.
TEST_F(EventListenerClientTest, ASenderThatNeverReadsIsHeldAtTheBound) {
  Listen();
  const std::vector<unsigned char> message = FakeEventSender::Request(
      1, 1415, 3, 1, 0, 7, FakeEventSender::Payload(Vigil::Events::ThreatDetectedEventData()));
  const std::vector<unsigned char> packet = FakeEventSender::Packet(message);
  const std::string request(packet.begin(), packet.end());
  const std::string path = client->GetListenAddr();
  Net::testing::RoundTrip(path, request);

  const Net::testing::FloodOutcome flood = Net::testing::FloodUnread(
      path, request, 100000, [&] { EXPECT_GT(Net::testing::RoundTrip(path, request).size(), 4u); });
  EXPECT_TRUE(flood.stalled) << "all " << flood.sent << " events were read, none answer read";
  // The bound, a read's worth of events, what the handlers recorded of them
  // and what the allocator keeps beside.
  EXPECT_LE(flood.most_held, Net::kServerUnsentLimit + Net::kAsyncReadChunk + 4 * 1024 * 1024)
      << "after " << flood.sent << " events";
}

TEST_F(EventListenerClientTest, OnlyRootAndTheRealUserMayDeliver) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  Listen();
  // The listener's folder must be reachable by the other user.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  const std::string path = client->GetListenAddr();
  // Even with the mode opened, another user's connection is closed unheard.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    std::unique_ptr<FakeEventSender> sender;
    try {
      sender = std::make_unique<FakeEventSender>(path);
    } catch (...) {
      ::_exit(3);
    }
    try {
      sender->SendEvent(1415, 2049, 1, 0, 1,
                        FakeEventSender::Payload(Loom::Events::Settings::AVBasesAttachedEventData()));
    } catch (...) {
      ::_exit(0);  // closed before the request was through
    }
    ::_exit(sender->PeerClosed() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not closed, 2: no user switch, 3: no connection";
  EXPECT_TRUE(handlers->Calls().empty());
}

}  // namespace
}  // namespace EventManagerIface
