/*
 * Pins the wire form and the comparison rules of the configurator types. TaskSettings is checked
 * byte by byte and by reading a container back into a new object. CommandError and
 * TaskClassSettings are checked in memory only, and the task class numbers through a small
 * structure defined here.
 */
#include "configurator_iface/src/configurator_types.h"

#include <string>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/wire_bytes.h"
#include "Loom/settings/testing/settings_forms.h"
#include "common_files/testing/hex.h"

namespace ConfiguratorIface::Settings {
namespace {

namespace fs = fabric::Serialization;
using CommonFiles::testing::ToHex;
using Loom::protocol::testing::WireBytes;

TEST(TaskSettingsTest, WireFormIsTheNameUnderTagTwoOnly) {
  // count 2 | 0x00000002 wide string, 0 characters | 0xFF00 version 1.0
  EXPECT_EQ(ToHex(WireBytes(TaskSettings{}), " "),
            "00 00 00 00 00 00 00 02 "
            "00 00 00 02 00 00 00 0a 00 00 00 00 00 00 00 00 "
            "00 00 ff 00 00 00 00 0d 00 00 00 00 00 00 00 02 "
            "00 00 00 04 00 01 00 00 00 04 00 00");
  auto c = Loom::Settings::testing::WireContainer(TaskSettings(L"Nightly scan"));
  // Guards the gap: a name numbered 1 would still round-trip here, yet the wire form would have
  // changed.
  EXPECT_FALSE(c->Exists(fs::Tag(1, L"1")));
  TaskSettings read;
  Loom::protocol::def_deserialize(read, c);
  EXPECT_EQ(read, TaskSettings(L"Nightly scan"));
  EXPECT_FALSE(read == TaskSettings(L"nightly scan"));
}

TEST(CommandErrorTest, DefaultIsSuccessAndEveryFieldCounts) {
  const CommandError ok;
  EXPECT_TRUE(ok.IsOk());
  EXPECT_EQ(ok.ExtendedCode, 0);
  EXPECT_EQ(ok.Description, "");
  // Each of these three differs from the default in one field, so a comparison that skipped that
  // field would fail.
  EXPECT_FALSE(CommandError(Protocol::ErrorType::Ok, 1, "") == ok);
  EXPECT_FALSE(CommandError(static_cast<Protocol::ErrorType::Type>(7)) == ok);
  EXPECT_FALSE(CommandError(Protocol::ErrorType::Ok, "x") == ok);

  TaskClassSettings a, b;
  b.SecondList = {L"x"};
  EXPECT_FALSE(a == b);
  a.SecondList = {L"x"};
  EXPECT_TRUE(a == b);
}

// The task type of a record: any number is carried, listed or not.
struct Header {
  ClassTypes::Type TaskType = ClassTypes::Unknown;
  FABRIC_STRUCT(Header, (1, 0), FABRIC_FIELD(TaskType, 4))
};

TEST(ClassTypesTest, TravelsAsANumberReadUnchecked) {
  EXPECT_EQ(ClassTypes::CreateType(256), ClassTypes::ODS);
  // 12 lies between Update (11) and ODS (256) but is not listed, so the checked conversion refuses
  // it.
  EXPECT_THROW(ClassTypes::CreateType(12), CommonFiles::Util::ItemToStringEnumError);
  // 256 and 265 are listed, 300 and -1 are not; the plain enum field carries all four, unlike
  // CreateType.
  for (int number : {256, 265, 300, -1}) {
    Header h;
    h.TaskType = static_cast<ClassTypes::Type>(number);
    auto c = Loom::Settings::testing::WireContainer(h);
    int stored = 0;
    c->Get(fs::Tag(4, L"TaskType"), stored);
    EXPECT_EQ(stored, number);
    Header read;
    Loom::protocol::def_deserialize(read, c);
    EXPECT_EQ(read.TaskType, number);
  }
}

}  // namespace
}  // namespace ConfiguratorIface::Settings
