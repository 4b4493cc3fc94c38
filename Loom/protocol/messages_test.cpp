/*
 * Pins down the byte layout of message headers, how the decoders behave when bytes run out, and
 * how transport errors become protocol errors. The encoding tests compare whole messages with hex,
 * so a change to field order, width or byte order fails here. The decoding tests pass one cursor
 * by reference from call to call: each call starts where the previous one stopped, so the calls
 * must follow wire order.
 */
#include "Loom/protocol/messages.h"

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "Loom/protocol/testing/memory_transport.h"

namespace Loom {
namespace protocol {
namespace {

using testing::FromHex;

TEST(MessagesTest, IpcCommandWithEmptyContainer) {
  IPCCommandReq header;
  header.id = 5;
  // A container without entries still adds eight zero bytes, its entry count, after the 20-byte
  // header; the null container in the next test adds nothing.
  MessageP m = Serialize(header, create_container());
  EXPECT_EQ(*m, FromHex("02000000 0500000000000000 0000000000000000 | 0000000000000000"));
}

TEST(MessagesTest, CommandHeaderPutsAddressingFirst) {
  CommandReq header;
  // 1415 is 0x587, so its low byte 87 goes first, then 05. It takes more than one byte so that the
  // expected hex shows the byte order.
  header.protocol_id = 1415;
  header.id = 3;
  header.task_id = 2;
  header.runtime_task_id = 9;
  MessageP m = Serialize(header, nullptr);
  EXPECT_EQ(*m, FromHex("00000000 8705000000000000 0200000000000000 0900000000000000"
                        "0300000000000000 0000000000000000"));
  // Four bytes of type and five eight-byte fields: 4 + 5 * 8 = 44.
  EXPECT_EQ(m->size(), 44u);

  CommandResp answer;
  answer.id = 3;
  // The status takes four bytes, not eight, and BadMessage goes out as 7.
  answer.status = Error::BadMessage;
  EXPECT_EQ(*Serialize(answer, nullptr),
            FromHex("04000000 0300000000000000 0000000000000000 07000000"));
}

TEST(MessagesTest, DecodersReadWireOrderAndStopAtTheEnd) {
  const auto bytes = FromHex("00000000 8705000000000000 0200000000000000 0900000000000000"
                             "0300000000000000 0100000000000000 AABB");
  const unsigned char* cursor = bytes.data();
  const unsigned char* end = bytes.data() + bytes.size();
  EXPECT_EQ(DeserializeEnum<ReqType::Type>(cursor, end), ReqType::Command);
  ReqParams header;
  Deserialize(header, cursor, end);
  EXPECT_EQ(header.protocol_id, 1415u);
  EXPECT_EQ(header.task_id, 2u);
  EXPECT_EQ(header.runtime_task_id, 9u);
  EXPECT_EQ(header.id, 3u);
  EXPECT_EQ(header.unique_id, 1u);
  EXPECT_EQ(end - cursor, 2);  // the payload starts here

  // An unknown type value decodes; only consumers reject it.
  const auto nine = FromHex("09000000");
  cursor = nine.data();
  EXPECT_EQ(static_cast<int>(DeserializeEnum<ReqType::Type>(cursor, nine.data() + 4)), 9);
}

// The 11-byte case has 7 bytes left after the type, one too few for id. The 22-byte case has 2
// left after type, id and unique_id, where the status needs 4.
TEST(MessagesTest, ShortHeadersFailAtTheFirstFieldThatDoesNotFit) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    int fields_read;  // whole fields decoded before the failure
  };
  // type, then an IPC header (id, unique_id) or an answer (id, unique_id, status)
  const auto ipc = FromHex("02000000 0500000000000000 0000000000000000");
  const auto resp = FromHex("04000000 0500000000000000 0000000000000000 07000000");
  const Case cases[] = {
      {"three bytes", {0, 0, 0}, 0},
      {"IPC header cut after 11 bytes", std::vector<unsigned char>(ipc.begin(), ipc.begin() + 11), 1},
      {"answer cut inside status", std::vector<unsigned char>(resp.begin(), resp.begin() + 22), 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const unsigned char* cursor = k.bytes.data();
    const unsigned char* end = cursor + k.bytes.size();
    int read = 0;
    try {
      DeserializeEnum<ReqType::Type>(cursor, end);
      ++read;
      // The answer is decoded field by field so that the count shows where it stopped. The IPC
      // header is decoded in one call, so only its type is counted.
      if (k.bytes.size() > 4 && k.bytes[0] == 4) {
        DeserializeId(cursor, end);
        ++read;
        DeserializeId(cursor, end);
        ++read;
        DeserializeEnum<Error::type_t>(cursor, end);
      } else {
        IPCReqParams h;
        Deserialize(h, cursor, end);
      }
      // Reached only when nothing was thrown; without it a decoder that accepted the short input
      // would pass unnoticed.
      ADD_FAILURE() << "no DeserializeError";
    } catch (const DeserializeError&) {
      EXPECT_EQ(read, k.fields_read);
    }
  }
}

TEST(ProtocolErrorTest, CodesAndTexts) {
  using CommonFiles::Transport::ErrorReason;
  namespace T = CommonFiles::Transport;
  // The text joins the numeric code and the description; an empty description still leaves the
  // colon and space.
  EXPECT_STREQ(Error(Error::BadMessage, "Mismatch type of answer").what(),
               "Loom protocol error 7: Mismatch type of answer");
  EXPECT_STREQ(Error(Error::ProcessingError, "").what(), "Loom protocol error 5: ");
  struct Case {
    T::Error transport;
    Error::type_t code;
  } const cases[] = {
      {T::Error(ErrorReason::Timeout, "slow"), Error::Timeout},
      {T::Error(ErrorReason::PeerClosed), Error::PeerClosed},
      {T::Error("broken"), Error::TransportError},
      {T::Error(), Error::NoError},
  };
  // An error built from text alone, without a reason, maps to TransportError, and a default one to
  // NoError. The description must equal the transport's own string in each case.
  for (const Case& k : cases) {
    Error e(k.transport);
    EXPECT_EQ(e.Code(), k.code);
    EXPECT_EQ(e.Descr(), k.transport.Str());
    EXPECT_EQ(e.IsError(), k.code != Error::NoError);
  }
  // The checks inside the callback prove nothing if it never runs, so the flag confirms that it is
  // called even when there is no error.
  bool called = false;
  ErrorConvert(T::Error(), [&](const Error& e) {
    called = true;
    EXPECT_FALSE(e.IsError());
  });
  EXPECT_TRUE(called);
}

}  // namespace
}  // namespace protocol
}  // namespace Loom
