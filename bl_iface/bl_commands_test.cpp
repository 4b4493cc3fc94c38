/*
 * Checks the command stub BLTaskCommandsSync without a server: RecordingClient stands in for the
 * protocol client, keeps what was sent and hands back a reply prepared by the test. Rows() builds
 * a table of commands with the identifiers expected for them, and the first test runs each row
 * through one stub and compares the recorded call with the row. Two smaller tests cover how a
 * reply, or its absence, reaches the caller, and who holds the transport. Within a row the reply
 * must be in place before the stub is called, because the stub reads it during that same call.
 */
#include "bl_iface/bl_commands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/wire_bytes.h"
#include "Loom/settings/testing/settings_forms.h"

namespace BLIface {
namespace {

namespace fs = fabric::Serialization;
using Loom::protocol::id_t;
using Loom::protocol::testing::WireBytes;
using Bytes = std::vector<unsigned char>;

// Records every command and answers with the container the test put in.
class RecordingClient : public Loom::protocol::ISyncClient {
 public:
  // What one SendCommand received. The payload is kept as bytes, so a row can compare it with a
  // separately serialized request.
  struct Call {
    id_t protocol_id, command_id, task_id, runtime_task_id;
    Bytes payload;
    // Kept apart from the bytes, since an empty `payload` alone could not tell a null container
    // from one that wrote nothing.
    bool has_payload;
  };

  // Copies the arguments before answering, so a call is on record even when the stub then throws
  // over the answer.
  fs::ConstContainerPtr SendCommand(id_t protocol_id, id_t command_id, id_t task_id,
                                    id_t runtime_task_id,
                                    const fs::ConstContainerPtr& payload) override {
    Call call{protocol_id, command_id, task_id, runtime_task_id, {}, payload != nullptr};
    if (payload) payload->GetBinary(call.payload, false);
    calls.push_back(call);
    // The same container goes out for each command until a test replaces it; a null one is passed
    // on as it is.
    return answer;
  }
  // The entry points the stub has no use for fail the running test when called. ADD_FAILURE does
  // not stop the test, so the one that must return something returns null.
  void SendEvent(id_t, id_t, id_t, id_t, const fs::ConstContainerPtr&) override { Unused(); }
  fs::ConstContainerPtr SendIPCCommand(id_t, const fs::ConstContainerPtr&) override {
    Unused();
    return nullptr;
  }
  void SendIPCEvent(id_t, const fs::ConstContainerPtr&) override { Unused(); }

  std::vector<Call> calls;
  fs::ConstContainerPtr answer;

 private:
  static void Unused() { ADD_FAILURE() << "the business-logic stub sends commands only"; }
};

// The body expected from a command without a request: the bytes of a newly created container,
// obtained with the same GetBinary call that RecordingClient uses, so the two can be compared
// directly.
Bytes EmptyPayload() {
  Bytes out;
  Loom::protocol::create_container()->GetBinary(out, false);
  return out;
}

// One command: its expected identifier and a call that answers with a
// default-built reply of its type. `request` is the body it must send (empty
// for commands without one).
struct Row {
  std::string name;
  id_t id;
  // Prepares the answer, issues the command and returns the bytes the body should have had. The
  // caller compares them with the recording.
  std::function<Bytes(BLTaskCommandsSync&, RecordingClient&)> call;
};

// Builds a row around `send`. Answer cannot be deduced from the arguments, so the macros below
// name it explicitly; Send is deduced from the lambda.
template <class Answer, class Send>
Row WithAnswer(std::string name, id_t id, Send send) {
  // `send` is captured by value because the row outlives this function's parameters.
  return {std::move(name), id, [send](BLTaskCommandsSync& stub, RecordingClient& client) {
            // Set before `send` runs: the stub decodes the reply inside the call, so a container
            // left by the previous row would be of the wrong type.
            client.answer = Loom::Settings::testing::WireContainer(Answer());
            Answer answer;
            return send(stub, answer);
          }};
}

// A request with a recognisable body: every identifier is 1234.
const Loom::Settings::TaskID kId(1234);

// The method name serves both as the call and, stringized, as the row's name. Id is evaluated
// while the row is being built, not inside the lambda, and CLASS_ROWS_ depends on this for its
// `*next++`.
#define NO_REQUEST(Method, Answer, Id)                                                     \
  WithAnswer<Answer>(#Method, Id, [](BLTaskCommandsSync& s, Answer& a) {                   \
    s.Method(a);                                                                           \
    return EmptyPayload();                                                                 \
  })
// A request names only the fields its row is about; the rest keep their
// defaults on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define WITH_REQUEST(Method, Request, Answer, Id, ...)                                     \
  WithAnswer<Answer>(#Method, Id, [](BLTaskCommandsSync& s, Answer& a) {                   \
    const Request r{__VA_ARGS__};                                                          \
    s.Method(r, a);                                                                        \
    return WireBytes(r);                                                                   \
  })

// Twenty rows are written out by hand, then three are added for each class in
// BLIFACE_TASK_CLASSES. The identifiers are literals, so an accidental change of a number on the
// stub's side shows up as a mismatch.
std::vector<Row> Rows() {
  namespace S = Settings;
  namespace V = Vigil::Settings;
  std::vector<Row> rows = {
      NO_REQUEST(Get_Product_Settings, S::Proto_Get_Product_Settings, 3),
      WITH_REQUEST(Set_Product_Settings, S::Proto_Set_Product_Settings, S::CommandError, 4),
      WITH_REQUEST(Set_Task_Name, S::Proto_TaskName, S::CommandError, 5, kId),
      WITH_REQUEST(Del_Task_Settings, Loom::Settings::TaskID, S::CommandError, 6, 1234),
      NO_REQUEST(Get_Task_List, S::Proto_TaskDescriptions, 7),
      WITH_REQUEST(Start_Task, Loom::Settings::TaskID, S::Proto_StartTaskDescription, 0x100000, 1234),
      WITH_REQUEST(Stop_Task, Loom::Settings::TaskID, S::CommandError, 0x100001, 1234),
      WITH_REQUEST(Suspend_Task, Loom::Settings::TaskID, S::CommandError, 0x100002, 1234),
      WITH_REQUEST(Resume_Task, Loom::Settings::TaskID, S::CommandError, 0x100003, 1234),
      WITH_REQUEST(Get_Runtime_Task, Loom::Settings::TaskID, S::Proto_RuntimeTaskDescription,
                   0x100004, 1234),
      NO_REQUEST(Get_Runtime_Task_List, S::Proto_RuntimeTaskDescriptions, 0x100005),
      WITH_REQUEST(Get_Historical_Task_Info, Loom::Settings::TaskID,
                   S::Proto_HistoryTaskDescription, 0x100006, 1234),
      WITH_REQUEST(Get_Task_Progress_Info, Loom::Settings::TaskID,
                   S::Proto_TaskProgressDescription, 0x100007, 1234),
      NO_REQUEST(BasesRollback, V::CommandError, 0x200001),
      WITH_REQUEST(AddSchedule, V::TaskRules, V::CommandError, 0x200003, kId),
      WITH_REQUEST(GetSchedule, Loom::Settings::TaskID, V::TaskRulesAndError, 0x200004, 1234),
      WITH_REQUEST(PredictSchedule, V::Schedule::ScheduleQuery, V::QueryResultAndError, 0x200006),
      WITH_REQUEST(ScanFile, V::ScanRequest, V::ScanResult, 0x200011,
                   std::vector<std::string>{"/tmp/x"}),
      WITH_REQUEST(ExportProduct, V::Filename, V::CommandError, 0x200016, "/tmp/out.xml"),
      WITH_REQUEST(ImportProduct, V::Filename, V::CommandError, 0x200017, "/tmp/in.xml"),
  };
  // The per-class family, in table order: get, set, create.
  const id_t per_class[] = {203,  204,  205,  223,  224,  225,  5123, 5124, 5125,
                            5143, 5144, 5145, 5163, 5164, 5165, 5183, 5184, 5185,
                            5203, 5204, 5205, 5223, 5224, 5225, 5243, 5244, 5245,
                            5263, 5264, 5265, 5283, 5284, 5285, 5303, 5304, 5305};
  // Consumed strictly in order, three per class, so `per_class` must grow by three numbers, at the
  // matching place, whenever the class table gains an entry. The numbers follow class number * 20
  // + 3, 4 and 5: EventManager (10) gives 203, 204, 205 and ODS (256) gives 5123, 5124, 5125.
  const id_t* next = per_class;
// Three separate statements, so the increments of `next` happen in the order get, set, create.
#define CLASS_ROWS_(Name, Number, St)                                                        \
  rows.push_back(WITH_REQUEST(Get_##Name##_Task_Settings, Loom::Settings::TaskID,            \
                              S::Proto_Get_##Name##_Settings, *next++, 1234));               \
  rows.push_back(WITH_REQUEST(Set_##Name##_Task_Settings, S::Proto_Set_##Name##_Settings,    \
                              S::CommandError, *next++, kId));                               \
  rows.push_back(WITH_REQUEST(Create_##Name##_Task, S::Proto_Create_##Name##_Settings,       \
                              S::Proto_TaskDescription, *next++,                             \
                              ConfiguratorIface::Settings::TaskSettings(L"" #Name)));
  BLIFACE_TASK_CLASSES(CLASS_ROWS_)
#undef CLASS_ROWS_
  return rows;
}

// Every command goes out once with interface 0, its own identifier and
// addressees 0, 0; its body is the request as written by its serializer, or an
// empty container (never no payload) for the commands without one.
TEST(BLTaskCommandsSyncTest, EveryCommandIdentifierAndBody) {
  auto client = std::make_shared<RecordingClient>();
  BLTaskCommandsSync stub(0, 0, client);
  const std::vector<Row> rows = Rows();
  // 20 handwritten rows plus 12 classes with 3 commands each.
  EXPECT_EQ(rows.size(), 20u + 36u);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The client is shared by all rows; clearing it leaves exactly this row's command to be
    // examined.
    client->calls.clear();
    const Bytes body = row.call(stub, *client);
    // Fatal, because `calls[0]` below needs the element to exist.
    ASSERT_EQ(client->calls.size(), 1u);
    const RecordingClient::Call& call = client->calls[0];
    EXPECT_EQ(call.protocol_id, 0u);
    EXPECT_EQ(call.command_id, row.id);
    EXPECT_EQ(call.task_id, 0u);
    EXPECT_EQ(call.runtime_task_id, 0u);
    // Tells an empty container from a null payload, for which the recorded bytes would be empty as
    // well.
    ASSERT_TRUE(call.has_payload);
    EXPECT_EQ(call.payload, body);
  }
}

TEST(BLTaskCommandsSyncTest, AnswerIsReadIntoTheCallersObjectWhateverItsOutcome) {
  auto client = std::make_shared<RecordingClient>();
  // Two different non-zero addressees, so that swapping them or dropping one would be noticed; the
  // rows above use 0 for both.
  BLTaskCommandsSync stub(7, 9, client);
  Settings::Proto_RuntimeTaskDescription sent;
  sent.Description = Settings::RuntimeTaskDescription(kId, Loom::Settings::TaskID(55), L"scan");
  // A refusal with a reason and a text. The stub hands it over as data; turning it into an
  // exception is left to the caller.
  sent.Error = Settings::CommandError(Protocol::ErrorType::InvalidTaskId, L"gone");
  client->answer = Loom::Settings::testing::WireContainer(sent);
  Settings::Proto_RuntimeTaskDescription read;
  stub.Get_Runtime_Task(kId, read);  // a refusal is no exception here
  EXPECT_EQ(read, sent);
  EXPECT_EQ(client->calls[0].task_id, 7u);
  EXPECT_EQ(client->calls[0].runtime_task_id, 9u);

  // No result container at all is a protocol failure.
  client->answer = nullptr;
  // `read` still holds the earlier reply, so only the exception tells the caller that this second
  // call got nothing.
  EXPECT_THROW(stub.Get_Runtime_Task(kId, read), Loom::protocol::Error);
}

TEST(BLTaskCommandsSyncTest, ClientOwnsOneSyncClientOverItsTransport) {
  // Does nothing in either direction, which is enough because no command is sent in this test.
  struct NoTransport : CommonFiles::Transport::ISyncTransport {
    void Send(CommonFiles::Transport::ByteRange) override {}
    CommonFiles::Transport::ByteRange Recv() override { return {}; }
  };
  auto transport = std::make_shared<NoTransport>();
  BLSyncClientP bl = Proxy::CreateBLSyncClient(transport);
  ASSERT_TRUE(bl->client);
  // One reference is the local variable, the other belongs to what CreateBLSyncClient built. A
  // higher count would mean that a further copy is being kept somewhere.
  EXPECT_EQ(transport.use_count(), 2);
  bl.reset();
  EXPECT_EQ(transport.use_count(), 1);  // the last holder releases the transport
}

}  // namespace
}  // namespace BLIface
