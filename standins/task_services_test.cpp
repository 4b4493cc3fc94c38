// The stand-in quarantine and statistics tasks, reached through their real
// clients over a local socket beside the business-logic service.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"
#include "libnet/sync_transport.h"
#include "quarantine_iface/src/quarantine_protocol.h"
#include "standins/bl_service.h"
#include "standins/quarantine_service.h"
#include "standins/standin_server.h"
#include "standins/statistics_service.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace Standins {
namespace {

namespace Q = Vigil::Quarantine;
namespace St = Vigil::Statistics;
using Loom::protocol::SyncClient;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class TaskServicesTest : public ::testing::Test {
 protected:
  CommonFiles::testing::TempFolder folder;
  std::shared_ptr<ProductModel> model = std::make_shared<ProductModel>();
  const unsigned long long quarantine_id =
      FirstTaskOfClass(*model, BLIface::Task::TaskClass::Quarantine);
  const unsigned long long statistics_id =
      FirstTaskOfClass(*model, BLIface::Task::TaskClass::Statistics);
  std::shared_ptr<QuarantineService> quarantine =
      std::make_shared<QuarantineService>(quarantine_id, folder / "store");
  std::shared_ptr<StatisticsService> statistics =
      std::make_shared<StatisticsService>(statistics_id);
  StandinServer server{folder / "bl",
                       {std::make_shared<BLService>(model), quarantine, statistics}};

  CommonFiles::Transport::SyncTransportP Connect() {
    return Net::CreateSyncClientTransport(Net::Net_addr<1>(folder / "bl"), -1);
  }
};

TEST_F(TaskServicesTest, QuarantineKeepsRestoresExportsAndImports) {
  ASSERT_NE(quarantine_id, 0u);
  Q::QuarantineProtocol<SyncClient> client(quarantine_id, 0, Connect());
  const std::string file = folder / "eicar.com";
  WriteFile(file, "sample");
  Q::QuarantineIDResult added;
  client->Add(Q::Object(file, Vigil::Events::Quarantine::ObjectType::UserAdded, {}, {}, {},
                        "manually added", false),
              added);
  ASSERT_EQ(added.Error, Q::CommandError());
  EXPECT_FALSE(std::filesystem::exists(file)) << "the file moves into the store";
  EXPECT_EQ(ReadFile(quarantine->ContentPath(added.ID)), "sample");

  Q::QuarantineObjectResult one;
  client->GetOne(Q::QuarantineID(added.ID), one);
  EXPECT_EQ(one.Record.Filename, std::wstring(file.begin(), file.end()));
  EXPECT_EQ(one.Record.Size, 6u);
  EXPECT_EQ(one.Record.ThreatNames, "manually added");

  Q::StatResult stat;
  client->GetStat(Q::StatFilter(L"(Size > i'1')"), stat);
  EXPECT_EQ(stat.ObjectCount, 1u);
  EXPECT_EQ(stat.TotalSize, 6u);
  EXPECT_NE(stat.LastAddTime, 0u);

  Q::CommandError done;
  client->Export(Q::ExportInfo(L"" + std::wstring(folder.path().begin(), folder.path().end()) +
                               L"/out"),
                 done);
  ASSERT_EQ(done, Q::CommandError());
  EXPECT_TRUE(std::filesystem::exists(folder / "out/quarantine.db"));

  client->Restore(Q::RestoreInfo(added.ID, L""), done);
  ASSERT_EQ(done, Q::CommandError());
  EXPECT_EQ(ReadFile(file), "sample") << "restored where it came from";
  client->Remove(Q::QuarantineID(added.ID), done);
  EXPECT_NE(done.Type, 0) << "gone after the restore";

  client->Import(Q::ImportInfo(std::wstring(folder.path().begin(), folder.path().end()) + L"/out"),
                 done);
  ASSERT_EQ(done, Q::CommandError());
  Q::QuarantineObjectsArrayResult listed;
  client->Get(Q::SQLFilter(L"", 0xFFFFFFFFu, 0), listed);
  ASSERT_EQ(listed.Objects.size(), 1u);
  EXPECT_EQ(listed.Objects[0]->Filename, one.Record.Filename);

  Q::MassRemoveResult removed;
  client->MassRemove(Q::SQLFilter(L"(Type == i'4')"), removed);
  EXPECT_EQ(removed.RemovedCount, 1u);
  EXPECT_TRUE(quarantine->Objects().empty());
  std::vector<std::wstring> conditions;
  for (const Q::SQLFilter& filter : quarantine->Filters()) conditions.push_back(filter.Condition);
  EXPECT_EQ(conditions, (std::vector<std::wstring>{L"(Size > i'1')", L"", L"", L"(Type == i'4')"}));
}

TEST_F(TaskServicesTest, QuarantinePagingAndScriptedFailures) {
  for (int i = 0; i < 5; ++i) quarantine->Put(Q::QuarantineObject());
  Q::QuarantineProtocol<SyncClient> client(quarantine_id, 0, Connect());
  Q::QuarantineObjectsArrayResult listed;
  client->Get(Q::SQLFilter(L"", 2, 3), listed);
  ASSERT_EQ(listed.Objects.size(), 2u);
  EXPECT_EQ(listed.Objects[0]->ID, 4);

  server.Script().Add(Q::QuarantineCommand::Remove,
                      Failure{Failure::Refuse,
                              BLIface::Settings::CommandError(
                                  static_cast<BLIface::Protocol::ErrorType::Type>(5), 77,
                                  L"disk full")});
  Q::CommandError refused;
  client->Remove(Q::QuarantineID(1), refused);
  EXPECT_EQ(refused.Type, 5);
  EXPECT_EQ(refused.ExtendedCode, 77);
  EXPECT_EQ(refused.Description, L"disk full");
  EXPECT_EQ(quarantine->Objects().size(), 5u) << "a refused command changes nothing";

  // Another task's identifier reaches no quarantine.
  Q::QuarantineProtocol<SyncClient> elsewhere(quarantine_id + 100, 0, Connect());
  EXPECT_THROW(elsewhere->Remove(Q::QuarantineID(1), refused), Loom::protocol::Error);
}

TEST_F(TaskServicesTest, StatisticsAnswersWhatIsSetAndDrops) {
  ASSERT_NE(statistics_id, 0u);
  StatisticsService::Replies replies = statistics->Get();
  replies.quarantine.ManualySavedObjects = 3;
  replies.top.StatisticsArray.push_back(std::make_shared<St::AVVirusesStatistics>());
  statistics->Set(replies);

  St::StatisticsProtocol<SyncClient> client(statistics_id, 0, Connect());
  St::AVProductInfo info;
  client->GetProductInfo(info);
  EXPECT_EQ(info.AVProductName, L"Halvgard");
  St::AVQuarantineStatistics counted;
  client->GetQuarantineStatistics(St::DateInterval(10, 20), counted);
  EXPECT_EQ(counted.ManualySavedObjects, 3u);
  St::AVVirusesStatisticsArray top;
  client->GetTopViruses(St::DateIntervalSegments(St::DateInterval(1, 2), 7), top);
  EXPECT_EQ(top.StatisticsArray.size(), 1u);
  client->DropStatistics();
  client->GetTopViruses(St::DateIntervalSegments(St::DateInterval(1, 2), 7), top);
  EXPECT_TRUE(top.StatisticsArray.empty());
  client->GetProductInfo(info);
  EXPECT_EQ(info.AVProductVersion, L"8.0") << "the product information survives a drop";

  const auto requests = statistics->Requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[1].command, 3u);
  EXPECT_EQ(requests[1].begin, 10);
  EXPECT_EQ(requests[1].end, 20);
  EXPECT_EQ(requests[2].segments, 7);

  server.Script().Add(St::StatisticsCommand::GetProductInfo, Failure{});
  try {
    client->GetProductInfo(info);
    ADD_FAILURE() << "answered";
  } catch (const Loom::protocol::Error& e) {
    EXPECT_EQ(e.Code(), Loom::protocol::Error::ProcessingError);
  }
}

}  // namespace
}  // namespace Standins
