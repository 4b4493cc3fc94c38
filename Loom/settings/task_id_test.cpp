/*
 * Fixes the wire form of TaskID byte by byte and the way stored versions are treated on reading.
 * Write puts an identifier into a protocol container; the tests then compare its bytes as hex,
 * parse them back, or overwrite the version entry before reading.
 */
#include "Loom/settings/task_id.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "common_files/testing/hex.h"
#include "fabric/serialization/binary_container.h"

namespace Loom::Settings {
namespace {

namespace fs = fabric::Serialization;
using Wire = Loom::protocol::ProtocolSerializationStrategy;

std::string ToHex(const fs::Container& c) {
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(c.GetBinary(bytes, false));
  return CommonFiles::testing::ToHex(bytes);
}

fs::ContainerPtr Write(const TaskID& id) {
  auto c = Loom::protocol::create_container();
  Loom::protocol::def_serialize(id, c);
  return c;
}

TEST(TaskIdTest, WireFormAndLargestNumber) {
  // The largest 64-bit value would expose a narrower or signed type anywhere on the way.
  const TaskID largest(std::numeric_limits<unsigned long long>::max());
  auto c = Write(largest);
  // Two entries in tag order: tag 1 unsigned 64-bit (type 8), then the
  // version (1, 1) under 0xFF00 as an array (type 13) of two unsigned shorts.
  EXPECT_EQ(ToHex(*c),
            "0000000000000002"
            "00000001" "00000008" "ffffffffffffffff"
            "0000ff00" "0000000d" "0000000000000002" "00000004" "0001" "00000004" "0001");

  std::vector<unsigned char> bytes;
  ASSERT_TRUE(c->GetBinary(bytes, false));
  // Parses the bytes into a new container, so the value read comes from the wire form and not from
  // the container that was written.
  auto parsed = fs::StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
  ASSERT_TRUE(parsed);
  TaskID read;
  Loom::protocol::def_deserialize(read, parsed);
  EXPECT_EQ(read, largest);
  EXPECT_EQ(read.Id, 18446744073709551615ull);
}

TEST(TaskIdTest, StoredVersions) {
  struct Case {
    unsigned short major_number, minor_number;
    // Read takes the stored identifier, Kept leaves the target's own, and Refused throws.
    enum { Read, Kept, Refused } outcome;
  };
  // The major number must be 1. A higher minor number such as 1.7 is read normally, while 1.0
  // predates the field.
  const Case cases[] = {
      {1, 1, Case::Read}, {1, 7, Case::Read}, {1, 0, Case::Kept},
      {0, 1, Case::Refused}, {2, 1, Case::Refused},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.major_number) + "." + std::to_string(k.minor_number));
    auto c = Write(TaskID(42));
    c->Set(fs::kVersionTag, fs::version_t(k.major_number, k.minor_number));
    // 7 differs from both the stored 42 and the default 0, so a kept value cannot be mistaken for
    // a read or reset one.
    TaskID target(7);
    if (k.outcome == Case::Refused) {
      EXPECT_THROW(fs::Deserialize<Wire>(target, *c), fs::IncompatibleVersionError);
      continue;
    }
    fs::Deserialize<Wire>(target, *c);
    EXPECT_EQ(target.Id, k.outcome == Case::Read ? 42u : 7u);
  }
}

TEST(TaskIdTest, ValueSemantics) {
  EXPECT_EQ(TaskID().Id, 0u);
  TaskID a(5);
  TaskID b = a;
  EXPECT_EQ(a, b);
  b = TaskID(6);
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace Loom::Settings
