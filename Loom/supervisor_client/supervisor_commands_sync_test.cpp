/*
 * Drives the command stub over an in-memory transport: a test queues encoded answers in
 * transport->answers, makes the call and then inspects the request bytes in transport->sent. An
 * answer has to be queued before its call, because the call reads it before it returns. AnswerWith
 * and StatusAnswer build answers, while Decode and BodyAs take requests apart. Two tests compare
 * raw request bytes; the two tables cover what the commands send and read, and the ways an answer
 * can fail.
 */
#include "Loom/supervisor_client/supervisor_commands_sync.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/memory_transport.h"
#include "fabric/serialization/errors.h"

namespace Loom {
namespace Supervisor {
namespace {

using protocol::Error;
using protocol::testing::FromHex;
using protocol::testing::MemoryTransport;
using Settings::CommandError;
using Protocol::ErrorType;
using Bytes = std::vector<unsigned char>;
namespace fs = fabric::Serialization;

// A command answer (type 4) with status 0 and `reply` written as its body.
template <class Reply>
Bytes AnswerWith(protocol::id_t command, const Reply& reply, protocol::id_t unique_id = 0) {
  // The status keeps its default of 0, so the answer counts as successful even when the reply in
  // its body is a refusal.
  protocol::CommandResp header;
  header.id = command;
  header.unique_id = unique_id;
  auto body = protocol::create_container();
  protocol::def_serialize(reply, body);
  return *protocol::Serialize(header, body);
}

// The null body ends the answer right after its header. GetBLAddress rejects such an answer even
// with status 0, while both Stop overloads accept it.
Bytes StatusAnswer(protocol::id_t command, Error::type_t status) {
  protocol::CommandResp header;
  header.id = command;
  header.status = status;
  return *protocol::Serialize(header, nullptr);
}

// A request as the supervisor decodes it.
struct Request {
  protocol::ReqType::Type type;
  protocol::ReqParams header;
  fs::ConstContainerPtr body;
};

// Each read advances the cursor, so the type, the header and the body must be taken in this order.
Request Decode(const Bytes& bytes) {
  Request r;
  const unsigned char* cursor = bytes.data();
  const unsigned char* end = bytes.data() + bytes.size();
  r.type = protocol::DeserializeEnum<protocol::ReqType::Type>(cursor, end);
  protocol::Deserialize(r.header, cursor, end);
  r.body = protocol::create_container(cursor, end);
  return r;
}

// T needs a default constructor, because def_deserialize fills an existing object.
template <class T>
T BodyAs(const Request& r) {
  T value;
  protocol::def_deserialize(value, r.body);
  return value;
}

class SupervisorCommandsSyncTest : public ::testing::Test {
 protected:
  // The test and the client hold the same object, so answers can be queued and requests inspected
  // while the client is alive.
  std::shared_ptr<MemoryTransport> transport = std::make_shared<MemoryTransport>();
};

// Pins the wire format byte by byte, which a round trip through the same serializer could not do.
// The body's value 00000587 is 5 * 256 + 135 = 1415.
TEST_F(SupervisorCommandsSyncTest, GetBLAddressRequestBytes) {
  Settings::BLAddress sent(L"/var/run/bl");
  transport->answers.push_back(AnswerWith(Commands::GetBLAddress, sent));

  Supervisor<protocol::SyncClient> supervisor(transport);
  Settings::BLAddress reply;
  supervisor.Commands().GetBLAddress(Settings::ProductIdData(1415), reply);

  ASSERT_EQ(transport->sent.size(), 1u);
  // Command (type 0), protocol id 0, first and second id 0, command 6, unique
  // id 0; little-endian. Then the body: the int 1415 under tag 1 and the
  // version (1, 1) under 0xFF00, big-endian.
  EXPECT_EQ(transport->sent[0],
            FromHex("00000000 0000000000000000 0000000000000000 0000000000000000"
                    "0600000000000000 0000000000000000"
                    "0000000000000002 00000001 00000005 00000587"
                    "0000ff00 0000000d 0000000000000002 00000004 0001 00000004 0001"));
  EXPECT_EQ(reply, sent);
}

// Every method: its command id, the ids in the header, the body it sends and
// the reply it reads, refusals included.
TEST_F(SupervisorCommandsSyncTest, EveryCommand) {
  Settings::ProductData product;
  product.productId = 1415;
  product.path = L"/opt/bl";
  product.parameters = {L"-d"};
  product.environment = {L"A=1"};
  product.autostart = false;

  Settings::TaskListResultData tasks;
  tasks.tasks.push_back(std::make_shared<Settings::TaskDescription>());
  tasks.tasks[0]->taskProcessId = 4;
  tasks.tasks[0]->path = L"/opt/scan";
  Settings::ProductResultData settings;
  settings.data = product;
  Settings::ProductListResultData list;
  list.products.push_back(std::make_shared<Settings::ProductIdData>(1415));
  // The list is given both a product and an error, so the reply has to bring back the two
  // together.
  list.error = CommandError(ErrorType::CommunicationError, L"registry");
  // Refusals arrive as ordinary replies with status 0, so the calls that get this one must return
  // it and not throw.
  const CommandError refused(ErrorType::ProductNotFound, L"no product 7");
  const Settings::ProductIdData seven(7);

  struct Case {
    const char* name;
    protocol::id_t command;
    // Scripts the answer, calls the stub and checks the reply it read.
    std::function<void(SupervisorCommandsSync&)> call;
    // Runs on the request decoded from transport->sent, after the call has returned.
    std::function<void(const Request&)> check_body;
  };
  const auto expect_id = [](int id) {
    // The id is captured by value because the returned lambda runs long after expect_id has
    // returned.
    return [id](const Request& r) { EXPECT_EQ(BodyAs<Settings::ProductIdData>(r).productId, id); };
  };
  const auto expect_empty = [](const Request& r) {
    ASSERT_TRUE(r.body);
    std::vector<unsigned char> bytes;
    // Written out again, an empty container is eight zero bytes, the same eight that end the Stop
    // request in the byte test below.
    r.body->GetBinary(bytes, false);
    EXPECT_EQ(bytes, FromHex("0000000000000000"));
  };
  // The lambdas hold the fixtures and the transport by reference and run only in the loop below.
  // Building the table therefore queues nothing; each row adds its own answer just before its
  // call.
  const Case cases[] = {
      {"RegisterProduct", Commands::RegisterProduct,
       [&](SupervisorCommandsSync& s) {
         transport->answers.push_back(AnswerWith(Commands::RegisterProduct, CommandError()));
         // The reply starts different from the expected result, so a call that never wrote to it
         // would fail the check. The rows that expect a refusal start from Ok for the same reason.
         CommandError reply(ErrorType::Unknown);
         s.RegisterProduct(product, reply);
         EXPECT_EQ(reply, CommandError());
       },
       [&](const Request& r) { EXPECT_EQ(BodyAs<Settings::ProductData>(r), product); }},
      {"UnregisterProduct", Commands::UnregisterProduct,
       [&](SupervisorCommandsSync& s) {
         transport->answers.push_back(AnswerWith(Commands::UnregisterProduct, refused));
         CommandError reply;
         s.UnregisterProduct(seven, reply);
         EXPECT_EQ(reply, refused);
       },
       expect_id(7)},
      {"StartProduct", Commands::StartProduct,
       [&](SupervisorCommandsSync& s) {
         transport->answers.push_back(AnswerWith(Commands::StartProduct, refused));
         CommandError reply;
         s.StartProduct(seven, reply);
         EXPECT_EQ(reply, refused);
       },
       expect_id(7)},
      {"StopProduct", Commands::StopProduct,
       [&](SupervisorCommandsSync& s) {
         transport->answers.push_back(AnswerWith(Commands::StopProduct, CommandError()));
         CommandError reply(ErrorType::Unknown);
         s.StopProduct(Settings::ProductIdData(1415), reply);
         EXPECT_TRUE(reply.IsOk());
       },
       expect_id(1415)},
      {"GetTaskProcessList", Commands::GetTaskProcessList,
       [&](SupervisorCommandsSync& s) {
         transport->answers.push_back(AnswerWith(Commands::GetTaskProcessList, tasks));
         Settings::TaskListResultData reply;
         s.GetTaskProcessList(Settings::ProductIdData(1415), reply);
         EXPECT_EQ(reply, tasks);
       },
       expect_id(1415)},
      {"GetProductSettings", Commands::GetProductSettings,
       [&](SupervisorCommandsSync& s) {
         transport->answers.push_back(AnswerWith(Commands::GetProductSettings, settings));
         Settings::ProductResultData reply;
         s.GetProductSettings(Settings::ProductIdData(1415), reply);
         EXPECT_EQ(reply, settings);
         EXPECT_FALSE(reply.data.autostart);
       },
       expect_id(1415)},
      {"GetProductList", Commands::GetProductList,
       [&](SupervisorCommandsSync& s) {
         transport->answers.push_back(AnswerWith(Commands::GetProductList, list));
         Settings::ProductListResultData reply;
         s.GetProductList(reply);
         EXPECT_EQ(reply, list);
       },
       expect_empty},
      {"GetProductState", Commands::GetProductState,
       [&](SupervisorCommandsSync& s) {
         const Settings::TaskProcessStateData state(Loom::Settings::TaskProcessState::Started);
         transport->answers.push_back(AnswerWith(Commands::GetProductState, state));
         Settings::TaskProcessStateData reply;
         s.GetProductState(Settings::ProductIdData(1415), reply);
         EXPECT_EQ(reply, state);
       },
       expect_id(1415)},
      {"Stop, answer without body", Commands::Stop,
       [&](SupervisorCommandsSync& s) {
         // The answer ends after its status, and this overload needs no more than that.
         transport->answers.push_back(StatusAnswer(Commands::Stop, Error::NoError));
         s.Stop();
       },
       expect_empty},
      {"Stop, answer with some body", Commands::Stop,
       [&](SupervisorCommandsSync& s) {
         Bytes answer = StatusAnswer(Commands::Stop, Error::NoError);
         // An empty container already takes eight bytes, so these two cannot be one. Stop() has to
         // succeed without trying to read them.
         answer.insert(answer.end(), {0xde, 0xad});
         transport->answers.push_back(answer);
         s.Stop();
       },
       expect_empty},
      {"Stop, read: an empty body is Ok", Commands::Stop,
       [&](SupervisorCommandsSync& s) {
         transport->answers.push_back(StatusAnswer(Commands::Stop, Error::NoError));
         // Starting from an error shows that Stop resets the reply even when the answer brings
         // nothing to read into it.
         Settings::CommandError reply(ErrorType::ExecutionError);
         s.Stop(reply);
         EXPECT_TRUE(reply.IsOk());
       },
       expect_empty},
      {"Stop, read: a refusal", Commands::Stop,
       [&](SupervisorCommandsSync& s) {
         // The serialized CommandError carries a version tag, which makes Stop read the body over
         // the Ok it has just put in the reply.
         const Settings::CommandError refusal(ErrorType::AccessDenied);
         transport->answers.push_back(AnswerWith(Commands::Stop, refusal));
         Settings::CommandError reply;
         s.Stop(reply);
         EXPECT_EQ(reply, refusal);
       },
       expect_empty},
  };

  // Ids other than 0 show where the stub puts them.
  SupervisorCommandsSync stub(5, 9, std::make_shared<protocol::SyncClient>(transport));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // One stub and one transport serve all the rows. Clearing leaves only this row's request, so
    // the size check catches a second send and index 0 is the right one.
    transport->sent.clear();
    k.call(stub);
    // This has to be an ASSERT, as the next line reads element 0.
    ASSERT_EQ(transport->sent.size(), 1u);
    const Request r = Decode(transport->sent[0]);
    EXPECT_EQ(r.type, protocol::ReqType::Command);
    EXPECT_EQ(r.header.protocol_id, 0u);
    EXPECT_EQ(r.header.id, k.command);
    // The stub's first id arrives as task_id and its second as runtime_task_id. With 0 and 0 a
    // swap of the two would go unnoticed.
    EXPECT_EQ(r.header.task_id, 5u);
    EXPECT_EQ(r.header.runtime_task_id, 9u);
    EXPECT_EQ(r.header.unique_id, 0u);
    k.check_body(r);
  }
}

// The id travels in 64 bits but must be 4294967295, with the upper four bytes zero. If the
// constant were sign-extended from -1, all eight bytes would be ff.
TEST_F(SupervisorCommandsSyncTest, StopIsThe32BitAllOnesId) {
  transport->answers.push_back(StatusAnswer(Commands::Stop, Error::NoError));
  // The temporary lives until the end of the full expression, which covers the whole blocking
  // call.
  Supervisor<protocol::SyncClient>(transport).Commands().Stop();
  ASSERT_EQ(transport->sent.size(), 1u);
  // id ff ff ff ff 00 00 00 00 (little-endian), then an empty container.
  EXPECT_EQ(transport->sent[0],
            FromHex("00000000 0000000000000000 0000000000000000 0000000000000000"
                    "ffffffff00000000 0000000000000000 0000000000000000"));
}

TEST_F(SupervisorCommandsSyncTest, FailedAnswers) {
  Settings::BLAddress stamped_2_0_body(L"/run/bl");
  // Starts as a normal, readable answer; the block below changes one byte of it, so the version is
  // its only defect.
  Bytes newer = AnswerWith(Commands::GetBLAddress, stamped_2_0_body);
  {
    // Rewrite the version entry's major (its first unsigned short) to 2.
    const Bytes version = FromHex("0000ff00 0000000d 0000000000000002 00000004 0001");
    auto at = std::search(newer.begin(), newer.end(), version.begin(), version.end());
    // Without a match the write below would go through an iterator derived from end(), so the test
    // must stop here.
    ASSERT_NE(at, newer.end());
    *(at + static_cast<long>(version.size()) - 1) = 2;
  }

  struct Case {
    const char* name;
    Bytes answer;
    Error::type_t code;  // 0: not a protocol error
    const char* description;
  };
  // Code 7 comes both from an answer's status and from an answer the client cannot read, so only
  // the description tells those rows apart. The event answer starts with type 5 instead of 4, and
  // the short one breaks off after four of the id's eight bytes. The bad container has ff in the
  // eight bytes where the two-entry request body has 2, with nothing after them.
  const Case cases[] = {
      {"another command's answer", AnswerWith(Commands::GetProductState, Settings::BLAddress()),
       Error::IdMismatch, "Received cmd id don`t match to expected cmd id"},
      {"status 5", StatusAnswer(Commands::GetBLAddress, Error::ProcessingError),
       Error::ProcessingError, ""},
      {"status 7", StatusAnswer(Commands::GetBLAddress, Error::BadMessage), Error::BadMessage,
       ""},
      {"event answer", FromHex("05000000 0600000000000000 0000000000000000 00000000"),
       Error::BadMessage, "Mismatch type of answer"},
      {"short answer", FromHex("04000000 06000000"), Error::BadMessage,
       "Internal data deserialize error"},
      {"answer without a body", StatusAnswer(Commands::GetBLAddress, Error::NoError),
       Error::BadMessage, "Internal data deserialize error"},
      {"body that is no container",
       FromHex("04000000 0600000000000000 0000000000000000 00000000 00000000000000ff"),
       Error::BadMessage, "Internal data deserialize error"},
      {"reply of version 2", newer, Error::NoError, nullptr},
  };
  Supervisor<protocol::SyncClient> supervisor(transport);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    transport->answers.push_back(k.answer);
    Settings::BLAddress reply;
    try {
      supervisor.Commands().GetBLAddress(Settings::ProductIdData(1415), reply);
      // Reached only if the call returns; the failure is recorded and the loop goes on to the next
      // row.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), k.code);
      // The fallback keeps a null description out of the comparison should the version row throw a
      // protocol::Error.
      EXPECT_EQ(e.Descr(), k.description ? k.description : "");
    } catch (const fs::IncompatibleVersionError&) {
      // Only the version row may end here: the other rows carry a non-zero code, so this check
      // fails for them.
      EXPECT_EQ(k.code, Error::NoError);
    }
  }
  // The client stays usable: each call took exactly its own answer.
  EXPECT_EQ(transport->sent.size(), std::size(cases));
  // A leftover answer would mean that some call failed before it read its own, and that later rows
  // were checked against the wrong bytes.
  EXPECT_TRUE(transport->answers.empty());

  // Stop checks the status too.
  transport->answers.push_back(StatusAnswer(Commands::Stop, Error::BadMessage));
  try {
    // Stop() ignores the answer's body but not its status, so BadMessage must come out as an
    // exception, here on the client that has already been through all the failures above.
    supervisor.Commands().Stop();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), Error::BadMessage);
  }
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
