// The blocking client against a peer on a real local socket.
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "Loom/protocol/sync_client.h"
#include "Loom/protocol/testing/memory_transport.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"
#include "libnet/sync_transport.h"
#include "libnet/testing/peer_socket.h"

namespace Loom {
namespace protocol {
namespace {

using Bytes = std::vector<unsigned char>;

// Puts the payload's length in front as four bytes, highest first, not counting those four: 300
// bytes of payload start with 00 00 01 2C. Needed where a test writes to the raw socket instead of
// through the transport's Send.
Bytes Frame(const Bytes& payload) {
  const auto n = static_cast<std::uint32_t>(payload.size());
  Bytes out = {static_cast<unsigned char>(n >> 24), static_cast<unsigned char>(n >> 16),
               static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// The answer to an IPC command: type 6, the request's id, status 0 and a
// container holding the id as unsigned long long under tag 1.
Bytes AnswerTo(id_t id) {
  IPCCommandResp header;
  header.id = id;
  auto result = create_container();
  result->Set(fabric::Serialization::Tag(1, L"1"), static_cast<unsigned long long>(id));
  return *Serialize(header, result);
}

// The type is read just to move the cursor on to the parameters; its value is not checked. The id
// is returned by value, so the request's bytes need not outlive the call.
id_t IdOf(const CommonFiles::Transport::ByteRange& request) {
  const unsigned char* cursor = request.first;
  DeserializeEnum<ReqType::Type>(cursor, request.second);
  IPCReqParams header;
  Deserialize(header, cursor, request.second);
  return header.id;
}

// Reads the id back with the tag and integer type AnswerTo stored it under. The result is
// dereferenced unchecked, so it must not be null.
id_t ResultOf(const fabric::Serialization::ConstContainerPtr& result) {
  unsigned long long value = 0;
  result->Get(fabric::Serialization::Tag(1, L"1"), value);
  return value;
}

using SyncClientSocketTest = Net::testing::PeerSocketTest;

// One write may take fewer bytes than asked, so the loop goes on from what is done. A return of 0
// or less ends it quietly, leaving the client with a cut frame.
void WriteAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The client's transport must both gather a frame from many reads and keep bytes that arrive
// beyond the current frame for the next receive.
TEST_F(SyncClientSocketTest, AnswersSplitAcrossWritesAndArrivingTogether) {
  std::thread peer = Peer([](Net::LocalSocketP socket) {
    auto transport = Net::CreateSyncServerTransport(socket);
    // First answer one byte at a time.
    const Bytes first = Frame(AnswerTo(IdOf(transport->Recv())));
    // The length prefix is split as well, so the client cannot count on getting even those four
    // bytes in one read.
    for (unsigned char b : first) WriteAll(socket->get_fd(), Bytes{b});
    // Then the answers to the next two requests in one write, before the
    // second of them is even sent.
    const id_t second = IdOf(transport->Recv());
    Bytes both = Frame(AnswerTo(second));
    // The peer foresees the third id: the client asks for 20 and then 21, so second + 1 passes its
    // id check.
    const Bytes third = Frame(AnswerTo(second + 1));
    both.insert(both.end(), third.begin(), third.end());
    WriteAll(socket->get_fd(), both);
    // Waits for the third request, so the peer's function does not end before the client has sent
    // it.
    IdOf(transport->Recv());
  });

  SyncClient client(Net::CreateSyncClientTransport(Net::Net_addr<1>(path_), -1));
  EXPECT_EQ(ResultOf(client.SendIPCCommand(11, nullptr)), 11u);
  EXPECT_EQ(ResultOf(client.SendIPCCommand(20, nullptr)), 20u);
  EXPECT_EQ(ResultOf(client.SendIPCCommand(21, nullptr)), 21u);
  peer.join();
}

TEST_F(SyncClientSocketTest, ThreadsSharingOneClientGetTheirOwnAnswers) {
  constexpr int kThreads = 4;
  constexpr int kRequests = 50;
  std::thread peer = Peer([](Net::LocalSocketP socket) {
    auto transport = Net::CreateSyncServerTransport(socket);
    // Takes 4 * 50 = 200 requests, one for each client call, and then ends so that the join below
    // can return.
    for (int i = 0; i < kThreads * kRequests; ++i) {
      const Bytes answer = AnswerTo(IdOf(transport->Recv()));
      transport->Send({answer.data(), answer.data() + answer.size()});
    }
  });

  auto client = std::make_shared<SyncClient>(
      Net::CreateSyncClientTransport(Net::Net_addr<1>(path_), -1));
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        // Each thread has its own range of ids, as 50 requests stay below the step of 1000: thread
        // 2 uses 2000 to 2049. An answer given to the wrong thread therefore cannot match by
        // chance.
        const id_t id = static_cast<id_t>(t) * 1000 + i;
        // Exchange has already compared the header's id; this compares the one inside the
        // container, which shows that the result belongs to the same answer.
        if (ResultOf(client->SendIPCCommand(id, nullptr)) != id) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  peer.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(SyncClientSocketTest, PeerGoneIsTheTransportsError) {
  std::thread peer = Peer([](Net::LocalSocketP socket) {
    auto transport = Net::CreateSyncServerTransport(socket);
    // Reading the request before closing puts the failure in the client's receive, not in its
    // send.
    transport->Recv();
    socket->Close();
  });
  SyncClient client(Net::CreateSyncClientTransport(Net::Net_addr<1>(path_), -1));
  try {
    client.SendIPCCommand(1, nullptr);
    FAIL();
  } catch (const ::Net::Error& e) {
    EXPECT_STREQ(e.what(), "Recv() error : Data EOF");
  }
  peer.join();
}

}  // namespace
}  // namespace protocol
}  // namespace Loom
