#include "Loom/protocol/payload.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/memory_transport.h"

namespace Loom {
namespace protocol {
namespace {

using testing::FromHex;
using Bytes = std::vector<unsigned char>;
namespace S = fabric::Serialization;

struct Inner {
  int x = 0;
  FABRIC_STRUCT(Inner, (1, 0), FABRIC_FIELD(x, 1))
};

// Declared out of tag order, so the tree sorts what the declaration does not.
struct Payload {
  std::wstring name;
  long long id = 0;
  Inner inner;
  std::vector<std::wstring> labels;
  std::vector<unsigned char> blob;
  FABRIC_STRUCT(Payload, (1, 1), FABRIC_FIELD_N(name, 3), FABRIC_FIELD_N(id, 1),
                FABRIC_FIELD_N(inner, 2), FABRIC_FIELD_N(labels, 4), FABRIC_FIELD_N(blob, 5))
};

Payload MakePayload() {
  Payload p;
  p.name = L"na\u00efve";
  p.id = -7;
  p.inner.x = 3;
  p.labels = {L"a", L"", L"long label"};
  p.blob.assign(1000, 0xA5);
  return p;
}

// The tree's own path: what the payload container must agree with.
Bytes TreeBytes(const Payload& value) {
  S::ContainerPtr tree = S::StlDTree::CreateContainer();
  S::Serializer<Payload>::Serialize(value, *tree,
                                    static_cast<const ProtocolSerializationStrategy*>(nullptr));
  Bytes out;
  EXPECT_TRUE(tree->GetBinary(out, false));
  return out;
}

bool Same(const Payload& a, const Payload& b) {
  return a.name == b.name && a.id == b.id && a.inner.x == b.inner.x && a.labels == b.labels &&
         a.blob == b.blob;
}

TEST(PayloadContainerTest, WrittenAndReadStraightAsTheTreeDoes) {
  const Payload value = MakePayload();
  const Bytes tree = TreeBytes(value);

  auto c = create_container();
  def_serialize(value, c);
  Bytes replaced = {9};
  ASSERT_TRUE(c->GetBinary(replaced, false));
  EXPECT_EQ(replaced, tree);
  Bytes appended = {1, 2};
  ASSERT_TRUE(c->GetBinary(appended, true));
  EXPECT_EQ(Bytes(appended.begin() + 2, appended.end()), tree);

  // Read straight from what was written, from what was received, and through
  // the tree once the container has been used as one.
  Payload from_written;
  def_deserialize(from_written, c);
  EXPECT_TRUE(Same(from_written, value));
  const auto received = create_container(tree.data(), tree.data() + tree.size());
  ASSERT_TRUE(received);
  Payload from_received;
  def_deserialize(from_received, received);
  EXPECT_TRUE(Same(from_received, value));
  EXPECT_TRUE(received->Exists(S::Tag(1, L"id")));
  Payload after_tree_use;
  def_deserialize(after_tree_use, received);
  EXPECT_TRUE(Same(after_tree_use, value));
}

TEST(PayloadContainerTest, ReceivedStreamOutOfOrderIsWrittenAsTheTreeWritesIt) {
  // Tag 2 then tag 1 then tag 1 again: the tree keeps the last and sorts.
  const Bytes received = FromHex(
      "0000000000000003"
      "00000002 00000005 00000002"
      "00000001 00000005 00000001"
      "00000001 00000005 00000009");
  const auto c = create_container(received.data(), received.data() + received.size());
  ASSERT_TRUE(c);
  Bytes out;
  ASSERT_TRUE(c->GetBinary(out, false));
  EXPECT_EQ(out, FromHex("0000000000000002"
                         "00000001 00000005 00000009"
                         "00000002 00000005 00000002"));
  const auto reference = S::StlDTree::CreateContainer(received.data(),
                                                      static_cast<unsigned>(received.size()));
  Bytes reference_out;
  ASSERT_TRUE(reference->GetBinary(reference_out, false));
  EXPECT_EQ(out, reference_out);
}

TEST(PayloadContainerTest, WritingIntoAFilledContainerKeepsBoth) {
  auto straight = create_container();
  def_serialize(MakePayload(), straight);
  straight->Set(S::Tag(9, L"extra"), 42);
  auto tree = S::StlDTree::CreateContainer();
  S::Serializer<Payload>::Serialize(MakePayload(), *tree,
                                    static_cast<const ProtocolSerializationStrategy*>(nullptr));
  tree->Set(S::Tag(9, L"extra"), 42);
  Bytes a, b;
  ASSERT_TRUE(straight->GetBinary(a, false));
  ASSERT_TRUE(tree->GetBinary(b, false));
  EXPECT_EQ(a, b);

  // A second structure into the same container merges as the tree does.
  Inner inner;
  inner.x = 5;
  def_serialize(inner, straight);
  S::Serializer<Inner>::Serialize(inner, *tree,
                                  static_cast<const ProtocolSerializationStrategy*>(nullptr));
  ASSERT_TRUE(straight->GetBinary(a, false));
  ASSERT_TRUE(tree->GetBinary(b, false));
  EXPECT_EQ(a, b);
}

TEST(PayloadContainerTest, BytesThatDoNotParseGiveNoContainer) {
  const struct {
    const char* what;
    const char* hex;
  } cases[] = {
      {"empty", ""},
      {"short count", "00000000"},
      {"entry missing", "0000000000000001"},
      {"bad type id", "0000000000000001 00000001 0000002A 00"},
      {"string longer than the packet", "0000000000000001 00000001 00000009 00000000000000FF 41"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = FromHex(c.hex);
    EXPECT_FALSE(create_container(bytes.data(), bytes.data() + bytes.size()));
  }
}

}  // namespace
}  // namespace protocol
}  // namespace Loom
