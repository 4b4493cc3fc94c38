#include "Loom/protocol/sync_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Loom/protocol/testing/memory_transport.h"

namespace Loom {
namespace protocol {
namespace {

using testing::FromHex;
using testing::MemoryTransport;
using Bytes = std::vector<unsigned char>;

const char kEmptyContainer[] = "0000000000000000";

struct Request {
  int productId = 0;
  FABRIC_STRUCT(Request, (1, 1), FABRIC_FIELD_N(productId, 1).SinceMinor(1))
};

struct AddressAnswer {
  std::wstring address;
  FABRIC_STRUCT(AddressAnswer, (1, 1), FABRIC_FIELD_N(address, 1).SinceMinor(1))
};

class SyncClientTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryTransport> transport = std::make_shared<MemoryTransport>();
  std::shared_ptr<SyncClient> client = std::make_shared<SyncClient>(transport);

  void Script(const std::string& hex) { transport->answers.push_back(FromHex(hex)); }
};

TEST_F(SyncClientTest, IpcCommandReturnsTheAnswersContainer) {
  // type 6, id 5, any unique_id, status 0, then a container holding int 1 under tag 1
  Script("06000000 0500000000000000 DEADBEEFDEADBEEF 00000000"
         "0000000000000001 00000001 00000005 00000001");
  auto result = client->SendIPCCommand(5, nullptr);
  ASSERT_EQ(transport->sent.size(), 1u);
  EXPECT_EQ(transport->sent[0], FromHex("02000000 0500000000000000 0000000000000000"));
  ASSERT_TRUE(result);
  int value = 0;
  result->Get(fabric::Serialization::Tag(1, L"1"), value);
  EXPECT_EQ(value, 1);
}

TEST_F(SyncClientTest, AnswerChecksRunTypeThenIdThenStatus) {
  struct Case {
    const char* name;
    std::string answer;
    Error::type_t code;
    const char* description;
  };
  const Case cases[] = {
      {"wrong type, otherwise valid", "07000000 0500000000000000 0000000000000000 00000000",
       Error::BadMessage, "Mismatch type of answer"},
      {"wrong type, short", "07000000 050000000000", Error::BadMessage, "Mismatch type of answer"},
      {"right type, short", "06000000 050000000000", Error::BadMessage,
       "Internal data deserialize error"},
      {"three bytes", "060000", Error::BadMessage, "Internal data deserialize error"},
      {"wrong id", "06000000 0600000000000000 0000000000000000 05000000", Error::IdMismatch,
       "Received cmd id don`t match to expected cmd id"},
      {"id differs only in the high bits", "06000000 0500000000000001 0000000000000000 00000000",
       Error::IdMismatch, "Received cmd id don`t match to expected cmd id"},
      {"status 5", "06000000 0500000000000000 0000000000000000 05000000",
       Error::ProcessingError, ""},
      {"unknown status", "06000000 0500000000000000 0000000000000000 2A000000",
       static_cast<Error::type_t>(42), ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Script(k.answer);
    try {
      client->SendIPCCommand(5, nullptr);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), k.code);
      EXPECT_EQ(e.Descr(), k.description);
    }
  }
  // The client stays usable after every failure.
  Script("06000000 0500000000000000 0000000000000000 00000000");
  EXPECT_FALSE(client->SendIPCCommand(5, nullptr));
}

TEST_F(SyncClientTest, EachRequestTypeExpectsItsAnswerType) {
  Script("04000000 0300000000000000 0000000000000000 00000000 " + std::string(kEmptyContainer));
  auto result = client->SendCommand(1415, 3, 2, 9, nullptr);
  EXPECT_TRUE(result);
  EXPECT_EQ(transport->sent.back(), FromHex("00000000 8705000000000000 0200000000000000"
                                            "0900000000000000 0300000000000000 0000000000000000"));

  // An event answer may carry nothing; trailing bytes are ignored.
  Script("05000000 0800000000000000 0000000000000000 00000000 FFFF");
  client->SendEvent(1415, 8, 0, 0, nullptr);
  EXPECT_EQ(transport->sent.back()[0], 1);

  Script("07000000 0900000000000000 0000000000000000 00000000");
  client->SendIPCEvent(9, nullptr);
  EXPECT_EQ(transport->sent.back()[0], 3);

  // A command answer without a payload: no error, an empty result.
  Script("04000000 0300000000000000 0000000000000000 00000000");
  EXPECT_FALSE(client->SendCommand(1415, 3, 2, 9, nullptr));
  // ...and one with bytes that are not a container stream.
  Script("04000000 0300000000000000 0000000000000000 00000000 0102");
  EXPECT_FALSE(client->SendCommand(1415, 3, 2, 9, nullptr));
}

TEST_F(SyncClientTest, HelperWritesRequestAndReadsAnswer) {
  AddressAnswer expected;
  expected.address = L"/tmp/bl";
  auto result = create_container();
  def_serialize(expected, result);
  Bytes answer = FromHex("04000000 0600000000000000 0000000000000000 00000000");
  result->GetBinary(answer, true);
  transport->answers.push_back(answer);

  Request request;
  request.productId = 1415;
  AddressAnswer got;
  SyncClientHelpers::SendCommand(client, 0, 6, 0, 0, request, got);
  EXPECT_EQ(got, expected);
  // protocol 0, command 6, then the body: int 1415 under tag 1 and version 1.1
  EXPECT_EQ(transport->sent[0],
            FromHex("00000000 0000000000000000 0000000000000000 0000000000000000"
                    "0600000000000000 0000000000000000"
                    "0000000000000002 00000001 00000005 00000587"
                    "0000FF00 0000000D 0000000000000002 00000004 0001 00000004 0001"));

  // Answer-only form sends an empty container.
  transport->answers.push_back(answer);
  SyncClientHelpers::SendCommand(client, 0, 6, 0, 0, got);
  EXPECT_EQ(Bytes(transport->sent[1].end() - 8, transport->sent[1].end()), FromHex(kEmptyContainer));

  // No result container: an error, never a read through an empty pointer.
  Script("04000000 0600000000000000 0000000000000000 00000000");
  try {
    SyncClientHelpers::SendCommand(client, 0, 6, 0, 0, request, got);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), Error::BadMessage);
  }
  // A result of another version is the serializer's error.
  auto old = create_container();
  old->Set(fabric::Serialization::kVersionTag, fabric::Serialization::version_t(2, 0));
  answer = FromHex("04000000 0600000000000000 0000000000000000 00000000");
  old->GetBinary(answer, true);
  transport->answers.push_back(answer);
  EXPECT_THROW(SyncClientHelpers::SendCommand(client, 0, 6, 0, 0, request, got),
               fabric::Serialization::IncompatibleVersionError);
}

// Answers every IPC command with its own id and an empty result, and notes
// a request that comes while the answer of another is still to be taken.
class OneExchangeAtATime : public CommonFiles::Transport::ISyncTransport {
 public:
  void Send(CommonFiles::Transport::ByteRange payload) override {
    if (outstanding_.exchange(true)) overlapped = true;
    id_.assign(payload.first + 4, payload.first + 12);  // after the 4-byte type
    std::this_thread::yield();  // gives another sender its chance
  }
  CommonFiles::Transport::ByteRange Recv() override {
    answer_ = FromHex("06000000");
    answer_.insert(answer_.end(), id_.begin(), id_.end());
    const Bytes rest = FromHex("DEADBEEFDEADBEEF 00000000" + std::string(kEmptyContainer));
    answer_.insert(answer_.end(), rest.begin(), rest.end());
    outstanding_ = false;
    return {answer_.data(), answer_.data() + answer_.size()};
  }

  std::atomic<bool> overlapped{false};

 private:
  std::atomic<bool> outstanding_{false};
  Bytes id_;
  Bytes answer_;
};

// Threads sharing a client take turns: each request's answer is read before
// the next request goes out, so no thread takes another's answer.
TEST(SyncClientThreadsTest, ExchangesOfSeveralThreadsNeverInterleave) {
  constexpr int kEach = 200;
  auto transport = std::make_shared<OneExchangeAtATime>();
  SyncClient client(transport);
  std::atomic<int> failures{0};
  auto exchange = [&](id_t first) {
    for (int i = 0; i < kEach; ++i) {
      try {
        client.SendIPCCommand(first + static_cast<id_t>(i), nullptr);
      } catch (const std::exception&) {
        ++failures;
      }
    }
  };
  std::thread other(exchange, 1000);
  exchange(1);
  other.join();
  EXPECT_FALSE(transport->overlapped.load());
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace protocol
}  // namespace Loom
