#include "Loom/protocol/payload.h"

#include <algorithm>
#include <functional>
#include <memory>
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

// A sequence of Set calls, made on the payload container and on the tree.
using Writes = std::function<void(S::Container&)>;

Bytes BytesOf(const S::Container& c) {
  Bytes out;
  EXPECT_TRUE(c.GetBinary(out, false));
  return out;
}

// The packet a container was received from is reused for the next one as
// soon as the receive returns: the container must read, write out and grow
// its own copy, a small one as well as one past the kept-buffer size.
TEST(PayloadContainerTest, ReceivedContainerOutlivesThePacketItCameFrom) {
  for (const std::size_t blob : {std::size_t{1000}, kKeptStreamMin + 10}) {
    SCOPED_TRACE(blob);
    Payload value = MakePayload();
    value.blob.assign(blob, 0xA5);
    const Bytes tree = TreeBytes(value);
    Bytes packet = tree;
    auto received = std::const_pointer_cast<S::Container>(
        create_container(packet.data(), packet.data() + packet.size()));
    ASSERT_TRUE(received);
    std::fill(packet.begin(), packet.end(), 0xFF);

    Payload from_received;
    def_deserialize(from_received, received);
    EXPECT_TRUE(Same(from_received, value));
    Bytes out;
    ASSERT_TRUE(received->GetBinary(out, false));
    EXPECT_EQ(out, tree);

    received->Set(S::Tag(9, L"extra"), 42);
    auto reference = std::const_pointer_cast<S::Container>(
        S::StlDTree::CreateContainer(tree.data(), static_cast<unsigned>(tree.size())));
    reference->Set(S::Tag(9, L"extra"), 42);
    EXPECT_EQ(BytesOf(*received), BytesOf(*reference));
  }
}

TEST(PayloadContainerTest, ValuesSetOneByOneGiveTheTreesBytes) {
  const Bytes blob(3000, 0x5A);
  const struct {
    const char* what;
    Writes writes;
  } cases[] = {
      {"every kind, ascending",
       [&](S::Container& c) {
         c.Set(S::Tag(1, L"a"), static_cast<unsigned char>(200));
         c.Set(S::Tag(2, L"b"), static_cast<char>(-3));
         c.Set(S::Tag(3, L"c"), static_cast<short>(-300));
         c.Set(S::Tag(4, L"d"), static_cast<unsigned short>(60000));
         c.Set(S::Tag(5, L"e"), -70000);
         c.Set(S::Tag(6, L"f"), 4000000000u);
         c.Set(S::Tag(7, L"g"), -5LL);
         c.Set(S::Tag(8, L"h"), 1ULL << 60);
         c.Set(S::Tag(9, L"i"), std::string("text"));
         c.Set(S::Tag(10, L"j"), std::wstring(L"na\u00efve"));
         c.Set(S::Tag(11, L"k"), true);
         c.Set(S::Tag(12, L"l"), blob);
       }},
      {"descending", [&](S::Container& c) {
         c.Set(S::Tag(5, L"e"), 1);
         c.Set(S::Tag(2, L"b"), blob);
       }},
      {"a tag twice", [&](S::Container& c) {
         c.Set(S::Tag(1, L"a"), 1);
         c.Set(S::Tag(1, L"a"), std::string("again"));
       }},
      {"after a child container", [&](S::Container& c) {
         c.Set(S::Tag(1, L"a"), 1);
         c.CreateContainer(S::Tag(2, L"b"))->Set(S::Tag(1, L"x"), 7);
         c.Set(S::Tag(3, L"c"), 3);
       }},
      {"after a version", [&](S::Container& c) {
         c.Set(S::Tag(1, L"a"), 1);
         c.Set(S::Tag(2, L"v"), S::version_t(1, 2));
         c.Set(S::Tag(3, L"c"), 3);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto payload = create_container();
    auto tree = S::StlDTree::CreateContainer();
    c.writes(*payload);
    c.writes(*tree);
    EXPECT_EQ(BytesOf(*payload), BytesOf(*tree));
    // Read back as the tree reads.
    EXPECT_EQ(payload->Exists(S::Tag(1, L"a")), tree->Exists(S::Tag(1, L"a")));
    // What another side receives reads the same.
    const Bytes bytes = BytesOf(*payload);
    const auto received = create_container(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(received);
    EXPECT_EQ(BytesOf(*received), bytes);
  }
}

TEST(PayloadContainerTest, SharedBlobGoesOutUncopiedAsSetWouldWriteIt) {
  auto blob = std::make_shared<const Bytes>(100000, 0xA5);
  auto shared = std::make_shared<PayloadContainer>();
  shared->Set(S::Tag(1, L"id"), 7ULL);
  shared->SetShared(S::Tag(2, L"blob"), blob);
  auto copied = create_container();
  copied->Set(S::Tag(1, L"id"), 7ULL);
  copied->Set(S::Tag(2, L"blob"), *blob);
  EXPECT_EQ(BytesOf(*shared), BytesOf(*copied));

  // Handed out as the head, then the blob where the caller keeps it.
  PayloadContainer::Pieces pieces;
  ASSERT_TRUE(shared->Share(pieces, shared));
  ASSERT_EQ(pieces.count, 2);
  EXPECT_EQ(pieces.data[1], blob->data());
  Bytes joined(pieces.data[0], pieces.data[0] + pieces.size[0]);
  joined.insert(joined.end(), pieces.data[1], pieces.data[1] + pieces.size[1]);
  EXPECT_EQ(joined, BytesOf(*copied));

  // Read back, and written to afterwards: what was handed out stays as it
  // was, and the container has both.
  Bytes back;
  shared->Get(S::Tag(2, L"blob"), back);
  EXPECT_EQ(back, *blob);
  shared->Set(S::Tag(3, L"more"), 1);
  copied->Set(S::Tag(3, L"more"), 1);
  EXPECT_EQ(BytesOf(*shared), BytesOf(*copied));
  EXPECT_EQ(Bytes(pieces.data[0], pieces.data[0] + pieces.size[0]),
            Bytes(joined.begin(), joined.begin() + static_cast<long>(pieces.size[0])));
}

TEST(PayloadContainerTest, BytesHandedOutStayWhileTheContainerIsWrittenAgain) {
  auto c = create_container();
  c->Set(S::Tag(1, L"a"), 1);
  auto* payload = dynamic_cast<PayloadContainer*>(c.get());
  PayloadContainer::Pieces pieces;
  ASSERT_TRUE(payload->Share(pieces, c));
  ASSERT_EQ(pieces.count, 1);
  const Bytes before(pieces.data[0], pieces.data[0] + pieces.size[0]);
  // Written in ascending order and into a tree: neither touches the bytes
  // handed out, which live as long as their keeper.
  c->Set(S::Tag(2, L"b"), std::string(5000, 'x'));
  EXPECT_EQ(Bytes(pieces.data[0], pieces.data[0] + pieces.size[0]), before);
  c->Set(S::Tag(1, L"a"), 2);
  c.reset();
  EXPECT_EQ(Bytes(pieces.data[0], pieces.data[0] + pieces.size[0]), before);
}

// A small byte form lies in the container itself: handed out, it stays as
// it was while the container takes more entries of either size, and the
// container, kept by what was handed out, writes them as the tree would.
TEST(PayloadContainerTest, SmallBytesHandedOutStayWhileMoreEntriesFollow) {
  for (const std::size_t more : {std::size_t{0}, std::size_t{4}, std::size_t{5000}}) {
    SCOPED_TRACE(more);
    auto c = create_container();
    c->Set(S::Tag(1, L"a"), 1ULL);
    auto* payload = dynamic_cast<PayloadContainer*>(c.get());
    PayloadContainer::Pieces pieces;
    ASSERT_TRUE(payload->Share(pieces, c));
    const Bytes before(pieces.data[0], pieces.data[0] + pieces.size[0]);
    c->Set(S::Tag(2, L"b"), std::string(more, 'x'));
    c->Set(S::Tag(3, L"c"), 3);
    auto tree = S::StlDTree::CreateContainer();
    tree->Set(S::Tag(1, L"a"), 1ULL);
    tree->Set(S::Tag(2, L"b"), std::string(more, 'x'));
    tree->Set(S::Tag(3, L"c"), 3);
    EXPECT_EQ(BytesOf(*c), BytesOf(*tree));
    c.reset();
    EXPECT_EQ(Bytes(pieces.data[0], pieces.data[0] + pieces.size[0]), before);
  }
}

// Only the container's owner keeps bytes that lie in the container.
TEST(PayloadContainerTest, SmallBytesAreNotSharedUnderAnotherOwner) {
  auto c = create_container();
  c->Set(S::Tag(1, L"a"), 1ULL);
  const auto other = create_container();
  PayloadContainer::Pieces pieces;
  EXPECT_FALSE(dynamic_cast<PayloadContainer&>(*c).Share(pieces, other));
}

TEST(PayloadContainerTest, BigByteFormsReuseOneKeptBuffer) {
  const Bytes blob(2 * kKeptStreamMin, 0x11);
  auto answer = [&] {
    auto c = create_container();
    c->Set(S::Tag(1, L"id"), 1ULL);
    c->Set(S::Tag(2, L"blob"), blob);
    return BytesOf(*c).size();
  };
  answer();  // the buffer kept from here on
  const KeptStreamCounts before = GetKeptStreamCounts();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(answer(), 8 + 16 + 16 + blob.size());
  KeptStreamCounts after = GetKeptStreamCounts();
  EXPECT_EQ(after.fresh, before.fresh);
  EXPECT_EQ(after.reused, before.reused + 10);

  // A run of small ones gives it back.
  for (int i = 0; i < kKeptStreamDropAfter; ++i) create_container()->Set(S::Tag(1, L"id"), 1);
  answer();
  EXPECT_EQ(GetKeptStreamCounts().fresh, after.fresh + 1);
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
