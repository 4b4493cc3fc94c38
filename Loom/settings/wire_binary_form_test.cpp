// The framework's value types through the byte form written straight from the
// declaration, under the wire strategy and the checked file strategy: the
// same bytes and the same refusals as through the binary tree container.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "Loom/settings/checked_file_strategy.h"
#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "Loom/settings/limited_string.h"
#include "Loom/settings/task_id.h"
#include "Loom/settings/values_range.h"
#include "common_files/exception.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/binary_form.h"

namespace Loom::Settings {
namespace {

namespace fs = fabric::Serialization;
using Wire = Loom::protocol::ProtocolSerializationStrategy;
using File = CheckedFileSerializationStrategy;
using Bytes = std::vector<unsigned char>;

// Has one field for each checked value type, plus a plain task identifier and a list of them. The
// defaults lie inside the limits and differ from zero, so a value lost on the way is noticed.
struct Record {
  enum_value_wrap<TaskStateReason> reason{TaskStateReason::Scheduler};
  LimitedString<wchar_t> name{8, L"scan"};
  ValuesRange<int> level{3, 0, 9};
  ValuesRange<unsigned> count{5, 0, 100};
  TaskID task{77};
  fs::StructList<TaskID> tasks;

  FABRIC_STRUCT(Record, (1, 1), FABRIC_FIELD_N(reason, 1), FABRIC_FIELD_N(name, 2),
                FABRIC_FIELD_N(level, 3), FABRIC_FIELD_N(count, 4), FABRIC_FIELD_N(task, 5),
                FABRIC_FIELD_N(tasks, 6))
};

// Produces the reference bytes by way of the container. The optional spoil step runs between
// serializing and encoding, the point where an entry can be given a value that Record's own
// checked assignments would refuse.
template <class S>
Bytes TreeBytes(const Record& value, void (*spoil)(fs::Container&) = nullptr) {
  auto c = fs::StlDTree::CreateContainer();
  fs::Serialize<S>(value, *c);
  if (spoil) spoil(*c);
  Bytes out;
  EXPECT_TRUE(c->GetBinary(out, false));
  return out;
}

// Compares the directly written bytes with the tree's and then decodes them without a tree. Equal
// bytes alone would not show that the direct reader understands them.
template <class S>
void ExpectSameForms(const Record& value) {
  Bytes direct;
  fs::StlDTree::Encode<S>(value, direct, false);
  EXPECT_EQ(direct, TreeBytes<S>(value));
  Record read;
  ASSERT_TRUE(fs::StlDTree::Decode<S>(direct.data(), direct.size(), read));
  EXPECT_EQ(read, value);
}

// The filled record gives the list two elements, while the default record covers the empty list.
TEST(WireBinaryFormTest, FrameworkValueTypesWriteAndReadAsThroughTheTree) {
  Record r;
  r.tasks.push_back(std::make_shared<TaskID>(1));
  r.tasks.push_back(std::make_shared<TaskID>(2));
  {
    SCOPED_TRACE("wire");
    ExpectSameForms<Wire>(r);
    ExpectSameForms<Wire>(Record{});
  }
  {
    SCOPED_TRACE("file: enumerations by name, no version");
    ExpectSameForms<File>(r);
  }
}

TEST(WireBinaryFormTest, CheckedValuesRefuseWhatTheyRefuseThroughTheTree) {
  struct Case {
    const char* name;
    void (*spoil)(fs::Container&);
  };
  // Each text or number is one step over its limit: 9 characters against 8, 10 against 0 to 9, and
  // 101 against 0 to 100. The last is written as 101u to keep the entry unsigned, so that the
  // range is what refuses it.
  const Case cases[] = {
      {"unlisted enumeration number", [](fs::Container& c) { c.Set(fs::Tag(1, L"1"), 4); }},
      {"text over its maximum", [](fs::Container& c) { c.Set(fs::Tag(2, L"2"), std::wstring(9, L'x')); }},
      {"number over its range", [](fs::Container& c) { c.Set(fs::Tag(3, L"3"), 10); }},
      {"unsigned number over its range", [](fs::Container& c) { c.Set(fs::Tag(4, L"4"), 101u); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The rest of the record keeps its defaults, so the spoiled entry is the only cause for
    // refusal, and both readers get the same bytes.
    const Bytes bytes = TreeBytes<Wire>(Record{}, k.spoil);
    auto c = fs::StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
    ASSERT_TRUE(c);
    // Separate targets, so that what one reader leaves behind cannot hide a difference in the
    // other.
    Record by_tree, by_bytes;
    EXPECT_ANY_THROW(Loom::protocol::def_deserialize(by_tree, c));
    EXPECT_ANY_THROW(fs::StlDTree::Decode<Wire>(bytes.data(), bytes.size(), by_bytes));
    // Both readers must also leave the same state after throwing; since the stored entries other
    // than the spoiled one are defaults, that state equals a fresh Record.
    EXPECT_EQ(by_bytes, by_tree);
    EXPECT_EQ(by_bytes, Record{});  // the refused value did not land
  }
}

}  // namespace
}  // namespace Loom::Settings
