// The event-storage client against the stand-in event-storage task on a real
// local socket, over a real event database file.
#include "standins/event_storage_service.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/error.h"
#include "common_files/testing/temp_folder.h"
#include "event_storage/src/client/sync_client.h"
#include "event_storage/src/stored_events.h"
#include "libnet/sync_transport.h"
#include "standins/bl_service.h"

namespace Standins {
namespace {

namespace ES = Vigil::EventStorage;

// Keeps each row's type, identifier and task name in order of arrival. Every record is decoded as
// a ThreatDetectedEventBox, so this suits only logs that hold nothing else.
struct Rows : ES::IObjectNotifier {
  void Receive(ES::ID_t type, ES::ID_t id, const ES::BinaryBuffer_t& record) override {
    types.push_back(type);
    ids.push_back(id);
    names.push_back(ES::GetObject<ES::ThreatDetectedEventBox>(record).Header.TaskName);
  }
  std::vector<int> types, ids;
  std::vector<std::wstring> names;
};

// The declaration order matters: the event service is made from the model and the folder, and the
// server from both services. The event service also starts its task in the model before the server
// exists.
class EventStorageServiceTest : public ::testing::Test {
 protected:
  EventStorageServiceTest()
      : model(std::make_shared<ProductModel>()),
        events(MakeEventStorageService(*model, folder / "events.db")),
        server(folder / "bl", {std::make_shared<BLService>(model), events}) {
    for (const auto& task : model->Tasks())
      if (task.Class == BLIface::Task::TaskClass::EventStorage) task_id = task.TaskId.Id;
    // Inserted straight into the database rather than through Append, so the rows exist but the
    // date tables are not touched.
    for (const wchar_t* name : {L"first", L"second", L"third"}) {
      ES::ThreatDetectedEventBox box;
      box.Header.TaskName = name;
      box.Header.Date = 1300000000;
      events->Database().Insert(ES::ThreatDetectedEvent(box));
    }
  }
  // The task identifier is a parameter so that a test can also address a task that nobody serves.
  ES::Client::SyncClient Client(unsigned long long id) {
    return ES::Client::SyncClient(
        id, 0, Net::CreateSyncClientTransport(Net::Net_addr<1>(folder / "bl"), -1));
  }

  CommonFiles::testing::TempFolder folder;
  std::shared_ptr<ProductModel> model;
  std::shared_ptr<EventStorageService> events;
  StandinServer server;
  unsigned long long task_id = 0;
};

TEST_F(EventStorageServiceTest, TheClientCountsPagesRemovesAndRotatesTheLog) {
  auto client = Client(task_id);
  EXPECT_EQ(client.Count(L""), 3u);
  EXPECT_EQ(client.Count(L"(TaskName == s'second')"), 1u);

  Rows rows;
  // Newest first the log reads third, second, first. Offset 1 skips third, and the limit of 5
  // exceeds what is left, so two rows come back.
  EXPECT_EQ(client.Extract(L" {rowid,d}", 1, 5, rows), 2u);
  EXPECT_EQ(rows.names, (std::vector<std::wstring>{L"second", L"first"}));
  EXPECT_EQ(rows.types, (std::vector<int>{3, 3}));

  EXPECT_EQ(client.Remove(L"(TaskName == s'first')"), 1u);
  EXPECT_EQ(client.Count(L""), 2u);

  client.Rotate();
  EXPECT_EQ(client.Count(L""), 0u);
  // These dates can only come from the rotation, since the fixture's inserts bypass the dating.
  EXPECT_NE(client.GetBeginDate(), 0u);
  EXPECT_GE(client.GetEndDate(), client.GetBeginDate());
}

// Covers three failures: a scripted refusal, which reaches the caller as the storage client's own
// exception with its code, and an unreadable filter and an unknown task, which both surface as
// protocol errors.
TEST_F(EventStorageServiceTest, RefusalsBadFiltersAndOtherTasksFail) {
  auto client = Client(task_id);
  Failure refuse;
  refuse.refusal.Code = 3;
  server.Script().Add(ES::EventStorageCommand::Extract, refuse);
  Rows rows;
  try {
    client.Extract(L"", 0, 10, rows);
    FAIL() << "no error";
  } catch (const ES::Exception& e) {
    EXPECT_EQ(e.Code(), 3);
  }
  EXPECT_EQ(rows.ids.size(), 3u);  // the rows came before the error

  // A filter the database cannot read is the service's processing error.
  EXPECT_THROW(client.Count(L"(NoSuchColumn == i'1')"), Loom::protocol::Error);
  EXPECT_THROW(Client(task_id + 100).Count(L""), Loom::protocol::Error);
}

}  // namespace
}  // namespace Standins
