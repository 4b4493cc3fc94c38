/*
 * Pins the wire form of the quarantine values and the rules for reading them back. A test writes a
 * value into a container, then either looks up single entries by tag or alters one entry and hands
 * the container to the reader. ReadWire gives "ok" or the text of the failure, so outcomes can be
 * compared as strings. The shared samples stay away from the defaults, so that a member lost on
 * the way is noticed.
 */
#include "quarantine_iface/src/settings/quarantine_types.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/wire_bytes.h"
#include "Loom/settings/testing/settings_forms.h"
#include "common_files/exception.h"
#include "fabric/serialization/errors.h"

namespace Vigil::Quarantine {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;

using Loom::protocol::testing::TagNames;

// The number of entries at the top of a written container.
unsigned long long EntryCount(const std::vector<unsigned char>& bytes) {
  // The count is the first 8 bytes, highest byte first, so 00 00 00 00 00 00 00 03 gives 3. at()
  // throws if fewer bytes were written.
  unsigned long long n = 0;
  for (int i = 0; i < 8; ++i) n = (n << 8) | bytes.at(i);
  return n;
}

std::pair<int, int> VersionOf(const fs::Container& c) {
  fs::version_t v(0, 0);
  c.Get(fs::kVersionTag, v);
  return {v.first, v.second};
}

// Changes the version entry alone. The fields stay as written for 1.1, so whatever the reader then
// skips or refuses is due to the version.
template <class T>
fs::ContainerPtr Reply(const T& value, unsigned short major, unsigned short minor) {
  auto c = WireContainer(value);
  c->Set(fs::kVersionTag, fs::version_t(major, minor));
  return c;
}

// 11 and 12 are the highest numbers accepted for type and reason, so each successful read also
// tests the upper ends.
const CommandError kFailure(static_cast<ErrorType::Type>(11), -3,
                            static_cast<ErrorReason::Type>(12), L"no space");

// Only the id varies. The current and the original classifications differ from each other, so
// mixing them up would show, and 1 << 35 needs more than 32 bits.
QuarantineObject Record(long long id) {
  return QuarantineObject(id, L"/home/u/\u00e9t\u00e9.doc", static_cast<ObjectTypeNumber>(42),
                          Loom::Settings::DangerLevel::High, Loom::Settings::VerdictType::Virware,
                          Vigil::Events::DetectCertainty::Sure, "EICAR",
                          Vigil::Events::Quarantine::ObjectType::Infected,
                          Loom::Settings::DangerLevel::Low, Loom::Settings::VerdictType::Adware,
                          Vigil::Events::DetectCertainty::Warning, "EICAR-old", true, 1000, 100,
                          "user", "users", 0644, 1700000000, 1ULL << 35);
}

TEST(QuarantineTypesTest, RequestsCarryTheirVersionAndTypedEntries) {
  const ExportInfo request(L"/tmp/export", SQLFilter(L"ID > 3", 0xFFFFFFFFu, 7));
  auto c = WireContainer(request);
  std::vector<unsigned char> bytes;
  ASSERT_TRUE(c->GetBinary(bytes, false));
  // Version, folder and filter. The nested filter counts as one entry, whatever it holds.
  EXPECT_EQ(EntryCount(bytes), 3u);
  EXPECT_EQ(VersionOf(*c), std::pair(1, 1));
  std::wstring folder;
  c->Get(fs::Tag(1, L"1"), folder);
  EXPECT_EQ(folder, L"/tmp/export");

  // The filter is a nested container with a version entry of its own.
  auto filter = c->GetContainer(fs::Tag(2, L"2"));
  EXPECT_EQ(VersionOf(*filter), std::pair(1, 1));
  std::wstring condition;
  unsigned int limit = 0, offset = 0;
  filter->Get(fs::Tag(1, L"1"), condition);
  filter->Get(fs::Tag(2, L"2"), limit);
  filter->Get(fs::Tag(3, L"3"), offset);
  EXPECT_EQ(condition, L"ID > 3");
  EXPECT_EQ(limit, 0xFFFFFFFFu);
  EXPECT_EQ(offset, 7u);

  // Narrow strings, enumerations as int and the flag as bool.
  const Object object("/etc/passwd", Vigil::Events::Quarantine::ObjectType::UserAdded,
                      Loom::Settings::DangerLevel::Medium, Loom::Settings::VerdictType::Riskware,
                      Vigil::Events::DetectCertainty::Suspicion, "manually added", true);
  auto o = WireContainer(object);
  std::string name;
  int type = 0, certainty = 0;
  bool composite = false;
  o->Get(fs::Tag(1, L"1"), name);
  o->Get(fs::Tag(2, L"2"), type);
  o->Get(fs::Tag(5, L"5"), certainty);
  o->Get(fs::Tag(7, L"7"), composite);
  EXPECT_EQ(name, "/etc/passwd");
  // Compared with a literal rather than the enumerator: renumbering UserAdded would change what
  // the task receives, and has to fail here.
  EXPECT_EQ(type, 4);
  EXPECT_EQ(certainty, 3);
  EXPECT_TRUE(composite);

  const RestoreInfo restore(5, L"", true, false);
  auto r = WireContainer(restore);
  long long id = 0;
  r->Get(fs::Tag(1, L"1"), id);
  EXPECT_EQ(id, 5);
  EXPECT_EQ(QuarantineID().ID, -1);
  EXPECT_EQ(RestoreInfo().ID, -1);
}

TEST(QuarantineTypesTest, TagsAreDigitsExceptTheObjectRecord) {
  EXPECT_EQ(TagNames<CommandError>(), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
  EXPECT_EQ(TagNames<QuarantineObjectsArrayResult>(), (std::vector<std::wstring>{L"1", L"2"}));
  const auto names = TagNames<QuarantineObject>();
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names[0], L"ID");
  // Positions count from 0, so names[10] is tag 11 and names[11] is tag 12, the only one named by
  // digits.
  EXPECT_EQ(names[10], L"OrigDetectCertainty");
  EXPECT_EQ(names[11], L"12");
  EXPECT_EQ(names[19], L"Size");
}

TEST(QuarantineTypesTest, RepliesReadEveryMemberFromMinorOneAndNoneFromMinorZero) {
  QuarantineObjectsArrayResult listed(kFailure);
  listed.Objects.push_back(std::make_shared<QuarantineObject>(Record(1)));
  listed.Objects.push_back(std::make_shared<QuarantineObject>(Record(2)));
  QuarantineObjectResult one(Record(9));
  one.Error = kFailure;
  StatResult stat(3, 1ULL << 40, 1700000001);
  stat.Error = kFailure;
  QuarantineIDResult added(77);
  MassRemoveResult removed(6);
  removed.Error = kFailure;

  // `defaults` is what a freshly built T equals. An ASSERT that fails in here leaves only the
  // lambda, so the checks of the other types still run.
  auto check = [](const auto& sent, const auto& defaults) {
    using T = std::decay_t<decltype(sent)>;
    // A later minor version of the same major reads just like 1.1.
    for (unsigned short minor : {1, 5}) {
      T first, second;
      ASSERT_EQ(ReadWire(Reply(sent, 1, minor), first), "ok");
      ASSERT_EQ(ReadWire(Reply(sent, 1, minor), second), "ok");
      EXPECT_TRUE(first == sent);
      EXPECT_TRUE(first == second);
    }
    T zero;
    // The container still holds every field, yet none is read and the read succeeds, so the target
    // keeps its defaults.
    ASSERT_EQ(ReadWire(Reply(sent, 1, 0), zero), "ok");
    EXPECT_TRUE(zero == defaults);
    // The major version alone decides: both 2 and 0 are refused, whatever the minor is.
    for (auto [major, minor] : {std::pair{2, 0}, std::pair{0, 5}}) {
      // Starts as the full sample while the container carries defaults, so a field read ahead of
      // the version check would change it.
      T before = sent;
      EXPECT_THROW(Loom::protocol::def_deserialize(
                       before, Reply(defaults, static_cast<unsigned short>(major),
                                     static_cast<unsigned short>(minor))),
                   fs::IncompatibleVersionError);
      EXPECT_TRUE(before == sent);
    }
  };
  check(kFailure, CommandError());
  check(listed, QuarantineObjectsArrayResult());
  check(one, QuarantineObjectResult());
  check(stat, StatResult());
  check(added, QuarantineIDResult());
  check(removed, MassRemoveResult());
  EXPECT_EQ(QuarantineIDResult(kFailure).ID, -1);
}

TEST(QuarantineTypesTest, OutcomeNumbersAreRangeCheckedAndObjectKindsAreNot) {
  struct Case {
    unsigned tag;
    int number;
    const char* outcome;
  };
  // Each limit is tested from both sides: 11 and 12 for the type under tag 1, 12 and 13 for the
  // reason under tag 3, and -1 below the range.
  const Case cases[] = {
      {1, 11, "ok"},
      {1, 12, "Cannot find description for 12 in enum ErrorType"},
      {3, 12, "ok"},
      {3, 13, "Cannot find description for 13 in enum ErrorReason"},
      {3, -1, "Cannot find description for -1 in enum ErrorReason"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.number);
    auto c = WireContainer(kFailure);
    // One number is replaced in a container that is otherwise valid, so a refusal can only come
    // from it.
    c->Set(fs::Tag(k.tag, L""), k.number);
    CommandError read;
    EXPECT_EQ(ReadWire(c, read), k.outcome);
  }
  // The same range check applies when a value is created directly, without any container.
  EXPECT_THROW(ErrorType::CreateType(12), CommonFiles::Util::ItemToStringEnumError);

  // A kind without a name, such as 0 or 42, is carried as it is.
  const QuarantineObject record = Record(4);
  QuarantineObject read;
  ASSERT_EQ(ReadWire(WireContainer(record), read), "ok");
  EXPECT_EQ(read.Type, 42);
  EXPECT_EQ(QuarantineObject().Type, 0);
}

TEST(QuarantineTypesTest, ObjectListsAreReplacedWholeOrNotAtAll) {
  QuarantineObjectsArrayResult two;
  two.Objects.push_back(std::make_shared<QuarantineObject>(Record(1)));
  two.Objects.push_back(std::make_shared<QuarantineObject>(Record(2)));

  QuarantineObjectsArrayResult target;
  // Three records with ids that `two` lacks, so a replaced, appended or half-read list would each
  // look different.
  for (long long id : {7, 8, 9}) target.Objects.push_back(std::make_shared<QuarantineObject>(Record(id)));
  const QuarantineObjectsArrayResult three = target;

  // The second element misses its size: nothing of the list changes.
  auto broken = WireContainer(two);
  auto array = broken->GetArray(fs::Tag(2, L"2"));
  // Index 1 is the second element. It becomes a container holding only a version and an id, while
  // the first element stays readable and would expose a reader that stores elements as it goes.
  auto rebuilt = array->CreateContainer(1u);
  Loom::protocol::def_serialize(QuarantineID(2), rebuilt);
  EXPECT_NE(ReadWire(broken, target), "ok");
  EXPECT_TRUE(target == three);

  // The target shrinks from three records to two: reading replaces the list and does not append to
  // it.
  ASSERT_EQ(ReadWire(WireContainer(two), target), "ok");
  ASSERT_EQ(target.Objects.size(), 2u);
  EXPECT_TRUE(target == two);
  EXPECT_NE(target.Objects[0], two.Objects[0]);  // read into records of its own

  // An empty list in the reply empties the target; it is not treated as a missing field that
  // leaves the old records.
  ASSERT_EQ(ReadWire(WireContainer(QuarantineObjectsArrayResult()), target), "ok");
  EXPECT_TRUE(target.Objects.empty());

  // Equality looks at the records, not at the pointers.
  QuarantineObjectsArrayResult copy = two;
  // Copying the reply made new records, so changing one through the copy leaves the source as it
  // was.
  EXPECT_NE(copy.Objects[0], two.Objects[0]);
  EXPECT_TRUE(copy == two);
  copy.Objects.pop_back();
  EXPECT_FALSE(copy == two);
}

TEST(QuarantineTypesTest, ValueTypesWithoutWireForm) {
  const UpdateInfo update(5, Vigil::Events::Quarantine::ObjectType::Curable,
                          Loom::Settings::DangerLevel::Low, Loom::Settings::VerdictType::Adware,
                          "Adware.X", Vigil::Events::DetectCertainty::Warning);
  // The constructor takes the threat names ahead of the certainty, against member order; these two
  // lines check that each lands in its own member.
  EXPECT_EQ(update.ThreatNames, "Adware.X");
  EXPECT_EQ(update.DetectCertainty, Vigil::Events::DetectCertainty::Warning);
  EXPECT_EQ(UpdateInfo().ID, -1);
  EXPECT_TRUE(MoveInfo(3, {}) == MoveInfo(3, {}));
}

}  // namespace
}  // namespace Vigil::Quarantine
