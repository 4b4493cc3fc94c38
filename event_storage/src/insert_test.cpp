/*
 * Inserts stored events through DBStorage and checks the resulting table rows column by column.
 * Rows are read back over a separate connection with the read mapping, so a check does not depend
 * on the storage's own extraction. The tests go from the columns filled from the header, through
 * those filled from event data, to inserts that fail and must leave the table empty.
 */
#include <string>

#include <gtest/gtest.h>

#include "Loom/opl/filter.h"
#include "common_files/testing/pretty_function.h"
#include "common_files/testing/temp_folder.h"
#include "event_storage/src/db_storage.h"
#include "event_storage/src/global_table.h"
#include "event_storage/src/stored_events.h"
#include "fabric/dblite/dblite.h"
#include "fabric/opl/datasource.h"

namespace Vigil {
namespace EventStorage {
namespace {

using detail::GlobalTable;

// The numbers differ from one another, so a value written to the wrong header column shows up as a
// mismatch.
const Metadata kHeader(1300000000ull, 11, 12, Metadata::TaskClass(13), L"On-demand scan", Severity::Critical);

class InsertTest : public ::testing::Test {
 protected:
  // Opens a new connection on each call and selects by row id; id 5 gives the filter (InstanceID
  // == i'5'). A missing row is reported with EXPECT because ASSERT cannot be used in a function
  // that returns a value.
  GlobalTable Row(ID_t id) {
    fabric::opl::datasource<detail::GlobalSchemaRO> ro;
    ro.open(path_, fabric::opl::no_check);
    auto q = Loom::OPL::CreateQuery<GlobalTable, detail::GlobalSchemaRO>(
        L"(InstanceID == i'" + std::to_wstring(id) + L"')", ro);
    GlobalTable row;
    EXPECT_TRUE(q.one(row)) << "no row " << id;
    return row;
  }

  // The row every type gets: the header columns, the type and the bytes.
  static GlobalTable Expected(const Object& event, ID_t id) {
    // Starts from a default row, so a column that is not set here or by the caller is expected to
    // be 0 or empty. That is how a value stored in a column it does not belong to gets caught.
    GlobalTable row;
    row.InstanceID = id;
    row.ObjectID = event.GetObjectId();
    row.Instance = event.GetBuffer();
    row.Date = kHeader.Date;
    row.TaskId = kHeader.TaskId;
    row.RuntimeTaskId = kHeader.RuntimeTaskId;
    row.TaskType = kHeader.TaskType;
    row.TaskName = kHeader.TaskName;
    row.Severity = kHeader.Severity;
    return row;
  }

  void ExpectRow(const GlobalTable& actual, const GlobalTable& expected, const char* what) {
    // Compared by hand because the column list leaves InstanceID out.
    EXPECT_EQ(actual.InstanceID, expected.InstanceID) << what;
#define HALVGARD_SAME(name, type, decl) EXPECT_EQ(actual.name, expected.name) << what << " " #name;
    HALVGARD_EVENT_COLUMNS(HALVGARD_SAME)
#undef HALVGARD_SAME
  }

  // Declaration order matters: the path is built from the folder and the storage opens the path.
  // Destruction runs in reverse, so the storage goes before its folder.
  CommonFiles::testing::TempFolder dir_;
  std::string path_ = dir_ / "events.db";
  DBStorage db_{path_};
};

// Types whose event data fill no column store the header, type and bytes only.
TEST_F(InsertTest, EveryTypeStoresItsHeaderTypeAndBytes) {
  // Counts the expansions below, one insert each. The total is compared with the whole table
  // before the further inserts, which would upset it.
  int rows = 0;
#define HALVGARD_INSERT_DEFAULT(id, name, suffix, payload)                  \
  {                                                                         \
    suffix##Box box;                                                        \
    box.Header = kHeader;                                                   \
    suffix event(box);                                                      \
    ID_t instance = db_.Insert(event);                                      \
    GlobalTable row = Row(instance);                                        \
    EXPECT_EQ(row.ObjectID, id);                                            \
    EXPECT_EQ(row.Instance, event.GetBuffer()) << #suffix;                  \
    EXPECT_EQ(row.TaskName, kHeader.TaskName) << #suffix;                   \
    EXPECT_EQ(row.Severity, 3) << #suffix;                                  \
    EXPECT_EQ(row.Date, kHeader.Date) << #suffix;                           \
    ++rows;                                                                 \
  }
  HALVGARD_EVENT_TABLE(HALVGARD_INSERT_DEFAULT)
#undef HALVGARD_INSERT_DEFAULT
  EXPECT_EQ(db_.Count(L""), static_cast<std::size_t>(rows));

  EventsErasedBox erased(kHeader, {});
  // BeginDate is set but Expected names no column for it, so it may appear only inside the
  // Instance bytes.
  erased.EventData.BeginDate = 5;
  EventsErased event(erased);
  ID_t id = db_.Insert(event);
  ExpectRow(Row(id), Expected(event, id), "EventsErased");

  // The bytes of a stored row insert again unchanged.
  EventsErased again(Row(id).Instance);
  // This event was built from bytes, not from a box, so it has no cached box when it reaches
  // Insert.
  EXPECT_EQ(Row(db_.Insert(again)).Instance, event.GetBuffer());
}

TEST_F(InsertTest, EachTypeFillsItsOwnColumns) {
  {
    ThreatDetectedEventBox box;
    box.Header = kHeader;
    box.EventData.Object.FileName = L"/tmp/eicar";
    box.EventData.Object.AccessUser = "alice";
    box.EventData.Object.AccessUserId = 1000;
    box.EventData.ObjectName = L"eicar.com";
    box.EventData.ThreatName = L"EICAR-Test-File";
    box.EventData.VerdictType = Loom::Settings::VerdictType::Malware;
    ThreatDetectedEvent event(box);
    ID_t id = db_.Insert(event);
    GlobalTable expected = Expected(event, id);
    expected.FileName = L"/tmp/eicar";
    expected.AccessUser = "alice";
    expected.AccessUserId = 1000;
    // Taken from the box rather than written as a number, since the test leaves this field at its
    // default.
    expected.FileOwnerId = box.EventData.Object.FileOwnerId;
    expected.ObjectName = L"eicar.com";
    expected.ThreatName = L"EICAR-Test-File";
    // Written as a plain number to pin the value that goes into the database; a renumbered
    // enumeration would fail here.
    expected.VerdictType = 4;
    expected.DangerLevel = static_cast<int>(static_cast<Loom::Settings::DangerLevel::Type>(box.EventData.DangerLevel));
    expected.DetectCertainty = static_cast<int>(static_cast<Vigil::Events::DetectCertainty::Type>(box.EventData.DetectCertainty));
    ExpectRow(Row(id), expected, "ThreatDetectedEvent");
  }
  {
    // Same event data, but only the update error stores its module.
    UpdateErrorEventBox update;
    update.Header = kHeader;
    update.EventData.ModuleName = L"bases";
    RetranslationErrorEventBox retranslation;
    retranslation.Header = kHeader;
    retranslation.EventData.ModuleName = L"bases";
    EXPECT_EQ(Row(db_.Insert(UpdateErrorEvent(update))).ModuleName, L"bases");
    EXPECT_EQ(Row(db_.Insert(RetranslationErrorEvent(retranslation))).ModuleName, L"");
  }
  {
    ThreatDetectedBox box;  // the quarantine scan's
    box.Header = kHeader;
    // The object's ID ends up in QuarantineId. ThreatNames, the plural field, is not copied to the
    // ThreatName column, which stays empty.
    box.EventData.Object.ID = 77;
    box.EventData.ThreatNames = "EICAR";
    box.EventData.VerdictType = Loom::Settings::VerdictType::Malware;
    GlobalTable row = Row(db_.Insert(ThreatDetected(box)));
    EXPECT_EQ(row.QuarantineId, 77u);
    EXPECT_EQ(row.ThreatName, L"");
    EXPECT_EQ(row.QuarantineObjectType, 0);
    EXPECT_EQ(row.VerdictType, 4);
  }
  {
    ObjectAddedToQuarantineBox box;
    box.Header = kHeader;
    // Larger than the biggest signed 64-bit integer SQLite can hold; the same bits read as signed
    // are -256. The value must still come back as the unsigned original.
    box.EventData.ID = 0xffffffffffffff00ull;
    // Differs from the header's 11 to show that the TaskId column follows the header and not the
    // event data.
    box.EventData.TaskID = 999;
    box.EventData.FileName = L"/q/1";
    GlobalTable row = Row(db_.Insert(ObjectAddedToQuarantine(box)));
    EXPECT_EQ(row.TaskId, kHeader.TaskId);
    EXPECT_EQ(row.QuarantineId, 0xffffffffffffff00ull);
    EXPECT_EQ(row.FileName, L"/q/1");
  }
  {
    TaskStateChangedEventBox box;
    box.Header = kHeader;
    box.EventData.TaskState = Loom::Settings::TaskState::Started;
    EXPECT_EQ(Row(db_.Insert(TaskStateChangedEvent(box))).TaskState,
              static_cast<int>(Loom::Settings::TaskState::Started));
  }
}

TEST_F(InsertTest, FailuresWriteNothing) {
  std::vector<unsigned char> major0 = GetBinaryBuffer(EventsErasedBox());
  major0[major0.size() - 7] = 0;  // low byte of the record's major version
  // Constructing the event only stores the bytes, so the version error comes out of Insert itself.
  // The count that follows shows that no row was left behind.
  EXPECT_THROW(db_.Insert(EventsErased(major0)), fabric::Serialization::IncompatibleVersionError);
  EXPECT_EQ(db_.Count(L""), 0u);

  {
    // The trigger makes SQLite abort each insert into the table. The block closes this connection
    // before the storage tries to write.
    fabric::dblite::connection<char> raw(path_, fabric::dblite::off);
    raw.execute(
        "create trigger refuse before insert on PONDIXTable begin select raise(abort, "
        "'refused'); end;");
  }
  // A try block instead of EXPECT_THROW, because the exception's text must carry SQLite's message
  // and its function the Insert overload that failed.
  try {
    db_.Insert(EventsErased(EventsErasedBox()));
    ADD_FAILURE() << "the refused row was reported stored";
  } catch (const db_storage::DBStorageException& e) {
    EXPECT_NE(std::string(e.Description()).find("refused"), std::string::npos) << e.Description();
    EXPECT_NE(std::string(e.Function()).find(CommonFiles::testing::PrettyFunction(
                  "Insert(const Vigil::EventStorage::EventsErased&)")),
              std::string::npos)
        << e.Function();
  }
  EXPECT_EQ(db_.Count(L""), 0u);
}

}  // namespace
}  // namespace EventStorage
}  // namespace Vigil
