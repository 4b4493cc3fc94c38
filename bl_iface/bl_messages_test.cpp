/*
 * Pins down the wire form of the business-logic messages and the value rules of the task types
 * they carry. Requests are compared byte for byte with containers built by hand through T() and
 * Bytes(). Replies are serialized, altered in one entry and read back, to show which changes a
 * reader accepts and that a failed read leaves its target as it was. The last tests cover list
 * order, deep copies and default values.
 */
#include "bl_iface/bl_messages.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/wire_bytes.h"
#include "Loom/settings/testing/settings_forms.h"
#include "common_files/exception.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/format.h"

namespace BLIface::Settings {
namespace {

namespace fs = fabric::Serialization;
using Loom::protocol::testing::WireBytes;
using Loom::Settings::testing::WireContainer;
using Task::TaskClass;

// The tag for a numbered field, whose name is the number in decimal: T(2) is the tag 2 named "2".
// `id` indexes the table directly, so it must be 0 to 3.
fs::Tag T(std::uint32_t id) {
  static const wchar_t* const kNames[] = {L"0", L"1", L"2", L"3"};
  return fs::Tag(id, kNames[id]);
}

// The counterpart of WireBytes for a container built by hand; it also expects the writing itself
// to succeed.
std::vector<unsigned char> Bytes(const fs::ContainerPtr& c) {
  std::vector<unsigned char> out;
  EXPECT_TRUE(c->GetBinary(out, false));
  return out;
}

TEST(BLTaskTypesTest, TaskIdNullIsAllBitsSet) {
  EXPECT_TRUE(Task::TaskID().IsNull());
  EXPECT_TRUE(Task::TaskID(-1).IsNull());
  // Zero is an ordinary identifier here, so a test for null must not be written as a comparison
  // with 0.
  EXPECT_FALSE(Task::TaskID(0).IsNull());
  EXPECT_FALSE(Task::TaskID(0xFFFFFFFFLL).IsNull());  // one half set is an identifier
  // A null handle crosses the wire as all bits set, not as 0.
  EXPECT_EQ(Loom::Settings::TaskID(static_cast<unsigned long long>(Task::TaskID().Id())).Id,
            0xFFFFFFFFFFFFFFFFULL);
}

TEST(BLTaskTypesTest, TaskClassNames) {
  // Lookup by name ignores case: "ods" and "ODS" find the same class.
  EXPECT_EQ(TaskClass::GetTypeValue("ods"), TaskClass::ODS);
  EXPECT_EQ(TaskClass::GetTypeValue("ODS"), 256);
  EXPECT_EQ(TaskClass::GetTypeValue("eventmanager"), 10);
  EXPECT_STREQ(TaskClass::GetTypeName(TaskClass::Rollback), "Rollback");
  try {
    // Expected to throw, so the line after it is reached only when the empty name was accepted.
    TaskClass::GetTypeValue("");
    ADD_FAILURE() << "empty name accepted";
  } catch (const CommonFiles::Util::StringToItemEnumError& e) {
    EXPECT_EQ(e.GetEnumName(), "TaskClass");
  }
  try {
    // 300 belongs to no listed class. The error must carry the number, so that a log can show what
    // arrived.
    TaskClass::GetTypeName(static_cast<TaskClass::Type>(300));
    ADD_FAILURE() << "300 named";
  } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
    EXPECT_EQ(e.GetEnumName(), "TaskClass");
    EXPECT_EQ(e.GetItemId(), 300);
  }
  // An unlisted class is carried as it came.
  RuntimeTaskDescription read;
  Loom::protocol::def_deserialize(
      read, WireContainer(RuntimeTaskDescription(Loom::Settings::TaskID(4), Loom::Settings::TaskID(9),
                                                 L"x", static_cast<TaskClass::Type>(300))));
  EXPECT_EQ(read.Class, 300);
}

// Requests, written byte for byte as a hand-built container of the same
// entries: nothing more is written.
TEST(BLMessagesTest, RequestsHoldExactlyTheirEntries) {
  ConfiguratorIface::Settings::ProductSettings product;
  product.TempFolder = L"/var/tmp";
  Proto_Set_Product_Settings set_product;
  set_product.Settings = product;
  {
    auto c = Loom::protocol::create_container();
    c->Set(fs::kVersionTag, fs::version_t(1, 0));
    // The version entry and tag "2" are all there is. As the comparison is on bytes, an additional
    // entry "1" in the message would fail it.
    Loom::protocol::def_serialize(product, c->CreateContainer(T(2)));  // no entry "1"
    EXPECT_EQ(WireBytes(set_product), Bytes(c));
  }

  Vigil::Settings::ODSSettings ods;
  Proto_Create_ODS_Settings create;
  create.TaskSettings.Name = L"nightly";
  create.Settings = ods;
  {
    auto c = Loom::protocol::create_container();
    c->Set(fs::kVersionTag, fs::version_t(1, 0));
    Loom::protocol::def_serialize(ConfiguratorIface::Settings::TaskSettings(L"nightly"),
                                  c->CreateContainer(T(1)));
    Loom::protocol::def_serialize(ods, c->CreateContainer(T(2)));
    EXPECT_EQ(WireBytes(create), Bytes(c));
  }

  // Built from the identifier alone, so its TaskSettings stays at the defaults. The hand-built
  // container below has an entry "2" nevertheless: a default field is written, not left out.
  const Proto_TaskName rename(Loom::Settings::TaskID(77));
  {
    auto c = Loom::protocol::create_container();
    c->Set(fs::kVersionTag, fs::version_t(1, 0));
    Loom::protocol::def_serialize(Loom::Settings::TaskID(77), c->CreateContainer(T(1)));
    Loom::protocol::def_serialize(ConfiguratorIface::Settings::TaskSettings(), c->CreateContainer(T(2)));
    EXPECT_EQ(WireBytes(rename), Bytes(c));
  }
}

TEST(BLMessagesTest, ProductSettingsReplyIgnoresEntryOne) {
  Proto_Get_Product_Settings sent;
  sent.Settings.TraceFolder = L"/trace";
  sent.Error = CommandError(Protocol::ErrorType::InvalidSettings, 3, L"bad");
  auto c = WireContainer(sent);
  // A string where other messages have a structure: reading it as a field would fail, so success
  // shows that the entry is skipped.
  c->Set(T(1), std::wstring(L"not looked at"));
  Proto_Get_Product_Settings read;
  Loom::protocol::def_deserialize(read, c);
  EXPECT_EQ(read, sent);
}

// Replies: minor versions above the known read normally; a major of 0 or
// above 1 fails before any field is read.
TEST(BLMessagesTest, ReplyVersions) {
  Proto_Get_Update_Settings sent;
  sent.TaskId = Loom::Settings::TaskID(5);
  sent.Settings.CommonSettings.PreferredCountry = L"nz";
  sent.Error = CommandError(Protocol::ErrorType::TaskNotStarted, L"idle");
  struct Case {
    unsigned short major, minor;
    bool reads;
  } const cases[] = {{1, 0, true}, {1, 7, true}, {2, 0, false}, {0, 0, false}, {0, 9, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.major) + "." + std::to_string(k.minor));
    auto c = WireContainer(sent);
    // Replaces the 1.0 written by the serializer and leaves the other entries intact, so the
    // version alone decides the result.
    c->Set(fs::kVersionTag, fs::version_t(k.major, k.minor));
    Proto_Get_Update_Settings read;
    // A value that differs from both the default and the 5 that was sent, so that a partial read
    // would be visible in the comparison with `before`.
    read.TaskId = Loom::Settings::TaskID(99);
    const Proto_Get_Update_Settings before = read;
    if (k.reads) {
      Loom::protocol::def_deserialize(read, c);
      EXPECT_EQ(read, sent);
    } else {
      EXPECT_THROW(Loom::protocol::def_deserialize(read, c), fs::IncompatibleVersionError);
      EXPECT_EQ(read, before);
    }
  }
  // A description nested inside a reply is checked the same way.
  Proto_TaskDescription wrapped;
  auto c = WireContainer(wrapped);
  // Only the description under tag "1" claims 2.0; the reply around it keeps its valid 1.0, so the
  // refusal must come from the nested check.
  c->GetContainer(T(1))->Set(fs::kVersionTag, fs::version_t(2, 0));
  EXPECT_THROW(Loom::protocol::def_deserialize(wrapped, c), fs::IncompatibleVersionError);
  // Without its version entry a reply fails as a missing entry does.
  Proto_StartTaskDescription start;
  // The container has no entries at all, and the version is the first one looked for.
  EXPECT_THROW(Loom::protocol::def_deserialize(start, Loom::protocol::create_container()),
               fs::ContainerElementAccessError);
}

TEST(BLMessagesTest, ListsAreReadWholeOrNotAtAll) {
  Proto_TaskDescriptions read;
  // An element already present, so that a list cleared or partly replaced by the failing read
  // differs from `before`.
  read.Descriptions.push_back(std::make_shared<TaskDescription>(Loom::Settings::TaskID(1), L"old"));
  const Proto_TaskDescriptions before = read;

  // Three descriptions, the second without its name.
  auto c = Loom::protocol::create_container();
  c->Set(fs::kVersionTag, fs::version_t(1, 0));
  // Built by hand because a serializer would not leave out an entry.
  auto list = c->CreateArray(T(1), 3);
  for (unsigned i = 0; i < 3; ++i) {
    auto element = list->CreateContainer(i);
    const TaskDescription d(Loom::Settings::TaskID(10 + i), L"t", TaskClass::ODS);
    Loom::protocol::def_serialize(d, element);
    if (i == 1) {
      // Creating the container again at the same index discards the complete description written
      // just above; tag "2", the name, is then missing.
      element = list->CreateContainer(i);  // a fresh element: version, 1 and 3 only
      element->Set(fs::kVersionTag, fs::version_t(1, 0));
      Loom::protocol::def_serialize(d.TaskId, element->CreateContainer(T(1)));
      element->Set(T(3), static_cast<int>(d.Class));
    }
  }
  // The outcome is valid and present, so the broken element is the only reason for the read to
  // fail.
  Loom::protocol::def_serialize(CommandError(), c->CreateContainer(T(2)));
  // Element 0 can be read before element 1 fails, so this also shows that elements already read
  // are not left in the message.
  EXPECT_THROW(Loom::protocol::def_deserialize(read, c), fs::ContainerElementAccessError);
  EXPECT_EQ(read, before);

  // An empty array replaces what the message held.
  Loom::protocol::def_deserialize(read, WireContainer(Proto_TaskDescriptions()));
  EXPECT_TRUE(read.Descriptions.empty());
}

TEST(BLMessagesTest, ListsAreOrderedValuesCopiedDeeply) {
  const auto a = std::make_shared<RuntimeTaskDescription>(Loom::Settings::TaskID(1), L"a");
  const auto b = std::make_shared<RuntimeTaskDescription>(Loom::Settings::TaskID(2), L"b");
  Proto_RuntimeTaskDescriptions ab, ba;
  ab.Descriptions = {a, b};
  ba.Descriptions = {b, a};
  // Both lists hold the same two objects, so only their order can make them unequal.
  EXPECT_FALSE(ab == ba);

  Proto_TaskDescriptions source;
  source.Descriptions.push_back(std::make_shared<TaskDescription>(Loom::Settings::TaskID(3), L"s"));
  Proto_TaskDescriptions target;
  // Assigned after construction, to exercise the assignment operator. The elements are held by
  // pointer, so a shallow copy would let the change below reach `source`.
  target = source;
  target.Descriptions[0]->Name = L"changed";
  EXPECT_EQ(source.Descriptions[0]->Name, L"s");

  const Proto_StartTaskDescription start;
  // A default identifier of this type is 0, unlike a default Task::TaskID, which is null with all
  // bits set.
  EXPECT_EQ(start.TaskId.Id, 0u);
  // A default outcome counts as success, so a reply needs its Error filled in only when it reports
  // a refusal.
  EXPECT_TRUE(start.Error.IsOk());
}

}  // namespace
}  // namespace BLIface::Settings
