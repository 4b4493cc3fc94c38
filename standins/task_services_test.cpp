// The stand-in quarantine and statistics tasks, reached through their real
// clients over a local socket beside the business-logic service; the
// quarantine of a scan raced by another user.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
#include "standins/quarantine_store.h"
#include "standins/scan_service.h"
#include "standins/scanner.h"
#include "standins/standin_server.h"
#include "standins/statistics_service.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace Standins {
namespace {

namespace Q = Vigil::Quarantine;
namespace St = Vigil::Statistics;
using Loom::protocol::SyncClient;

// A file that cannot be opened gives an empty string, so comparing the result with non-empty text
// also fails when the file is missing.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is flushed and closed at the end of the statement, so the text is in the
// file before the caller's next step. An existing file is truncated.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Members are built in the order they are declared, and that order matters: the folder gives the
// paths, the model gives the identifiers, and the services must exist before the server takes
// them. The server comes last, so it is destroyed first, while the socket's folder still exists.
// The tests share ownership of the two task services and so can look at their state directly,
// beside what a client gets over the socket.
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

  // Each call makes a new transport to the same socket. The services share that socket, and the
  // task identifier given to the client picks the one that answers.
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
  // A default CommandError stands for success, so one comparison covers the whole error.
  ASSERT_EQ(added.Error, Q::CommandError());
  EXPECT_FALSE(std::filesystem::exists(file)) << "the file moves into the store";
  EXPECT_EQ(ReadFile(quarantine->ContentPath(added.ID)), "sample");

  Q::QuarantineObjectResult one;
  client->GetOne(Q::QuarantineID(added.ID), one);
  EXPECT_EQ(one.Record.Filename, std::wstring(file.begin(), file.end()));
  EXPECT_EQ(one.Record.Size, 6u);
  EXPECT_EQ(one.Record.ThreatNames, "manually added");

  Q::StatResult stat;
  // The object has 6 bytes and 6 > 1, so it passes the filter and makes up the whole count and
  // total.
  client->GetStat(Q::StatFilter(L"(Size > i'1')"), stat);
  EXPECT_EQ(stat.ObjectCount, 1u);
  EXPECT_EQ(stat.TotalSize, 6u);
  EXPECT_NE(stat.LastAddTime, 0u);

  Q::CommandError done;
  // The test does not create "out" itself, so the export has to. The export must come before the
  // restore, which takes the object out of the store; the import below reads this copy.
  client->Export(Q::ExportInfo(L"" + std::wstring(folder.path().begin(), folder.path().end()) +
                               L"/out"),
                 done);
  ASSERT_EQ(done, Q::CommandError());
  EXPECT_TRUE(std::filesystem::exists(folder / "out/quarantine.db"));

  client->Restore(Q::RestoreInfo(added.ID, L""), done);
  ASSERT_EQ(done, Q::CommandError());
  EXPECT_EQ(ReadFile(file), "sample") << "restored where it came from";
  // The restore already took the object out, so removing the same identifier must report an error.
  // Which error it is does not matter here.
  client->Remove(Q::QuarantineID(added.ID), done);
  EXPECT_NE(done.Type, 0) << "gone after the restore";

  client->Import(Q::ImportInfo(std::wstring(folder.path().begin(), folder.path().end()) + L"/out"),
                 done);
  ASSERT_EQ(done, Q::CommandError());
  Q::QuarantineObjectsArrayResult listed;
  // The empty condition selects everything, the second argument is the largest 32-bit limit and
  // the third skips nothing.
  client->Get(Q::SQLFilter(L"", 0xFFFFFFFFu, 0), listed);
  ASSERT_EQ(listed.Objects.size(), 1u);
  EXPECT_EQ(listed.Objects[0]->Filename, one.Record.Filename);

  Q::MassRemoveResult removed;
  // The imported object was added as UserAdded and is the one this condition selects.
  client->MassRemove(Q::SQLFilter(L"(Type == i'4')"), removed);
  EXPECT_EQ(removed.RemovedCount, 1u);
  EXPECT_TRUE(quarantine->Objects().empty());
  // The service records filters in the order they arrive: GetStat's comes first and MassRemove's
  // last.
  std::vector<std::wstring> conditions;
  for (const Q::SQLFilter& filter : quarantine->Filters()) conditions.push_back(filter.Condition);
  EXPECT_EQ(conditions, (std::vector<std::wstring>{L"(Size > i'1')", L"", L"", L"(Type == i'4')"}));
}

TEST_F(TaskServicesTest, QuarantinePagingAndScriptedFailures) {
  // The objects go straight into the service, without the protocol, and get the identifiers 1 to
  // 5.
  for (int i = 0; i < 5; ++i) quarantine->Put(Q::QuarantineObject());
  Q::QuarantineProtocol<SyncClient> client(quarantine_id, 0, Connect());
  Q::QuarantineObjectsArrayResult listed;
  // At most 2 objects after skipping 3: identifiers 1, 2 and 3 are passed over, and 4 and 5 come
  // back.
  client->Get(Q::SQLFilter(L"", 2, 3), listed);
  ASSERT_EQ(listed.Objects.size(), 2u);
  EXPECT_EQ(listed.Objects[0]->ID, 4);

  // The scripted refusal reaches the client as an ordinary reply, so the call returns and all
  // three parts of the error can be compared.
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
  // No service has this identifier, so the failure arrives as an exception and not as a
  // CommandError in the reply.
  EXPECT_THROW(elsewhere->Remove(Q::QuarantineID(1), refused), Loom::protocol::Error);
}

TEST_F(TaskServicesTest, StatisticsAnswersWhatIsSetAndDrops) {
  ASSERT_NE(statistics_id, 0u);
  // The current replies are copied, changed and set back as a whole, which keeps the default
  // product information that is checked below.
  StatisticsService::Replies replies = statistics->Get();
  replies.quarantine.ManualySavedObjects = 3;
  replies.top.StatisticsArray.push_back(std::make_shared<St::AVVirusesStatistics>());
  statistics->Set(replies);

  St::StatisticsProtocol<SyncClient> client(statistics_id, 0, Connect());
  St::AVProductInfo info;
  client->GetProductInfo(info);
  EXPECT_EQ(info.AVProductName, L"Halvgard");
  St::AVQuarantineStatistics counted;
  // The counters come back as they were set whatever the interval is. The interval itself is
  // checked in the request log at the end.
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

  // The log holds every call so far, in order: 0 product information, 1 quarantine statistics, 2
  // top viruses, 3 the drop, 4 top viruses again, 5 product information again. Adding a call above
  // shifts these indexes.
  const auto requests = statistics->Requests();
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(requests[1].command, 3u);
  EXPECT_EQ(requests[1].begin, 10);
  EXPECT_EQ(requests[1].end, 20);
  EXPECT_EQ(requests[2].segments, 7);

  // A default Failure makes the client's call throw, unlike the Refuse kind used in the quarantine
  // test.
  server.Script().Add(St::StatisticsCommand::GetProductInfo, Failure{});
  try {
    client->GetProductInfo(info);
    ADD_FAILURE() << "answered";
  } catch (const Loom::protocol::Error& e) {
    EXPECT_EQ(e.Code(), Loom::protocol::Error::ProcessingError);
  }
}


// Root scans a threat in another user's folder and moves it into the
// quarantine while that user swaps the folder, again and again, with a link
// to a folder of root's that holds a file of the same name (no threat):
// only the file that was scanned is ever moved, root's never.
TEST(QuarantineRaceTest, OnlyTheScannedFileIsEverMoved) {
  // Changing owners and switching to another user both need root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root and another user";
  constexpr uid_t kOther = 65534;
  CommonFiles::testing::TempFolder folder;
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);  // the other user reaches its home
  const std::string home = folder / "home", roots = folder / "roots";
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  ASSERT_EQ(::chown(home.c_str(), kOther, kOther), 0);
  ASSERT_EQ(::mkdir((home + "/d").c_str(), 0755), 0);
  ASSERT_EQ(::chown((home + "/d").c_str(), kOther, kOther), 0);
  ASSERT_EQ(::symlink(roots.c_str(), (home + "/alt").c_str()), 0);
  // lchown changes the link itself, where chown would follow it to root's folder.
  ASSERT_EQ(::lchown((home + "/alt").c_str(), kOther, kOther), 0);
  ASSERT_EQ(::mkdir(roots.c_str(), 0700), 0);
  WriteFile(roots + "/t.com", "root's own");
  // The file's identity is kept, because a replaced file could have the same name and text.
  struct stat root_file {};
  ASSERT_EQ(::stat((roots + "/t.com").c_str(), &root_file), 0);
  // The stranger's folder, held by root to put the threat back after each
  // scan whichever name it has then.
  const int real = ::open((home + "/d").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(real, 0);
  // The marker makes the scanner report a threat, and the text before it tells this file from
  // root's.
  const std::string threat = std::string("theirs ") + std::string(kTestThreatMarker);

  auto store = std::make_shared<QuarantineStore>(folder / "q.db", folder / "q");
  ScanService scan;
  scan.SetOutlets(ScanService::Outlets{store, nullptr, nullptr, {}});

  // The other user, a process of its own: only system calls after the fork.
  const std::string d = home + "/d", alt = home + "/alt";
  // Both paths are built before the fork, so the child has no memory to allocate.
  const pid_t swapper = ::fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    // The group goes first: once the user identifier is given up, the process may no longer change
    // its groups.
    if (::setresgid(kOther, kOther, kOther) != 0 || ::setresuid(kOther, kOther, kOther) != 0)
      ::_exit(2);
    // The exchange is atomic, so both names exist at all times and "d" is in turn the real folder
    // and the link to root's.
    for (;;) (void)::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, alt.c_str(), RENAME_EXCHANGE);
  }
  // The swaps run: the folder's name is seen as the link.
  const auto swapping = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat seen {};
  // lstat looks at the name itself, where stat would follow the link. The wait ends after 10
  // seconds, and the zeroed structure does not count as a link if no lstat succeeds.
  while (!(::lstat(d.c_str(), &seen) == 0 && S_ISLNK(seen.st_mode)) &&
         std::chrono::steady_clock::now() < swapping) {
  }
  EXPECT_TRUE(S_ISLNK(seen.st_mode)) << "the other user's swaps do not run";
  constexpr int kTries = 100;
  int moved = 0;
  std::string wrong;
  for (int i = 0; i < kTries && wrong.empty(); ++i) {
    // The file is created through the held folder, whatever its name is now. If the last try did
    // not move the threat, O_EXCL makes the call fail and the same file serves again.
    const int made = ::openat(real, "t.com", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (made >= 0) {
      ASSERT_EQ(::write(made, threat.data(), threat.size()), static_cast<ssize_t>(threat.size()));
      ASSERT_EQ(::fchown(made, kOther, kOther), 0);
      ::close(made);
    }
    // The path is resolved while the swaps go on, so a try may meet root's harmless file and move
    // nothing. Such a try adds 0 to the count.
    const Vigil::Settings::ScanResult result = scan.Scan(Vigil::Settings::ScanRequest(
        {home + "/d/t.com"}, Vigil::Settings::ODS::Action::Quarantine));
    moved += static_cast<int>(result.Statistics.MovedToQuarantine);
    struct stat now {};
    // Root's file is looked up by its direct path, which the swaps do not touch, and must still be
    // the same node.
    if (::stat((roots + "/t.com").c_str(), &now) != 0 || !CommonFiles::SameNode(now, root_file))
      wrong = "root's file moved, try " + std::to_string(i);
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  ::close(real);
  EXPECT_EQ(wrong, "");
  EXPECT_EQ(ReadFile(roots + "/t.com"), "root's own");
  // Whatever went into the quarantine is the stranger's scanned file.
  const auto objects = store->Select(L"");
  // Each move the scans reported must have left exactly one object in the store.
  EXPECT_EQ(objects.size(), static_cast<std::size_t>(moved));
  for (const auto& object : objects) {
    EXPECT_EQ(ReadFile(store->ContentPath(object.ID)), threat);
    EXPECT_EQ(object.UID, kOther);
  }
}

}  // namespace
}  // namespace Standins
