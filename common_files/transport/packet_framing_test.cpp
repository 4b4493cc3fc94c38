/*
 * Drives the packet writer and reader over an in-memory buffer. Packets go in through Frame, which
 * uses the writer, or as raw hex, which lets a test buffer a partial packet or an oversized
 * length. Ranges taken out are compared before anything more is appended, since an append ends
 * their validity.
 */
#include "common_files/transport/packet_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common_files/testing/hex.h"

namespace CommonFiles {
namespace Transport {
namespace {

// A buffer with the contract of the codecs: erased bytes stay where they are
// until the next append, which is when a real buffer may move them. It
// scribbles over them on append so a reader that kept a stale range shows.
class TestBuffer {
 public:
  std::size_t size() const { return bytes_.size() - start_; }
  unsigned char const* begin() const { return bytes_.data() + start_; }
  void erase_beginning(std::size_t n) {
    // A failed ASSERT returns from this void function, so start_ never passes the end and size()
    // cannot wrap below zero.
    ASSERT_LE(n, size());
    start_ += n;
  }
  void append(unsigned char const* first, unsigned char const* last) {
    // After a packet with 3 payload bytes was taken, start_ is 7: those 7 bytes are spoiled first,
    // then dropped, and start_ goes back to 0 to match the shifted bytes.
    for (std::size_t i = 0; i < start_; ++i) bytes_[i] = 0xEE;
    bytes_.erase(bytes_.begin(), bytes_.begin() + start_);
    start_ = 0;
    bytes_.insert(bytes_.end(), first, last);
  }
  void append_hex(const std::string& hex) {
    const std::vector<unsigned char> raw = CommonFiles::testing::FromHex(hex);
    append(raw.data(), raw.data() + raw.size());
  }
  std::string hex() const { return CommonFiles::testing::ToHex(begin(), begin() + size(), " "); }

 private:
  std::vector<unsigned char> bytes_;
  // Offset of the first buffered byte; what lies before it is erased but still in place.
  std::size_t start_ = 0;
};

std::string Hex(ByteRange r) { return CommonFiles::testing::ToHex(r.first, r.second, " "); }

void Frame(TestBuffer& buffer, const std::string& payload) {
  auto p = reinterpret_cast<unsigned char const*>(payload.data());
  ProtocolWriter<TestBuffer>(buffer).add_packet(p, p + payload.size());
}

TEST(PacketFramingTest, WriterPutsBigEndianLengthInFront) {
  struct Case {
    std::string payload;
    std::string framed;
  } cases[] = {
      {"abc", "00 00 00 03 61 62 63"},
      {"", "00 00 00 00"},
      {std::string(258, 'z'), "00 00 01 02"},  // only the field is compared below
  };
  for (const auto& c : cases) {
    TestBuffer buffer;
    Frame(buffer, c.payload);
    // 258 is 0x0102, hence 00 00 01 02. The hex is cut to the length of the expected text, and the
    // size check below accounts for the payload left out.
    EXPECT_EQ(buffer.hex().substr(0, c.framed.size()), c.framed) << c.payload.size();
    EXPECT_EQ(buffer.size(), 4 + c.payload.size());
  }
}

TEST(PacketFramingTest, ReaderWaitsForAWholePacket) {
  struct Case {
    const char* name;
    std::string buffered;  // hex
    bool whole;
  } cases[] = {
      {"nothing", "", false},
      {"three bytes of length", "00 00 00", false},
      {"empty packet", "00 00 00 00", true},
      {"one payload byte short", "00 00 00 05 01 02 03 04", false},
      {"exactly whole", "00 00 00 05 01 02 03 04 05", true},
      // 4 + 0xFFFFFFFF must not wrap around to 3.
      {"huge length, few bytes", "ff ff ff ff 01 02 03", false},
  };
  for (const auto& c : cases) {
    TestBuffer buffer;
    buffer.append_hex(c.buffered);
    ProtocolReader<TestBuffer> reader(buffer);
    // Asked before the packet is taken: afterwards a whole one would be gone and empty() would
    // answer true.
    EXPECT_EQ(!reader.empty(), c.whole) << c.name;
    // Starts as nulls so that a failed call that wrote to the range would show.
    ByteRange packet{nullptr, nullptr};
    EXPECT_EQ(reader.try_process_next_packet(packet), c.whole) << c.name;
    if (!c.whole) {
      EXPECT_EQ(packet.first, nullptr) << c.name;  // left unchanged
      EXPECT_EQ(buffer.hex(), c.buffered) << c.name;
    }
  }
}

TEST(PacketFramingTest, PacketCompletedByLaterAppends) {
  TestBuffer buffer;
  // Built while the buffer is still empty; it holds a reference, so it sees the later appends.
  ProtocolReader<TestBuffer> reader(buffer);
  ByteRange packet;

  buffer.append_hex("00 00 00");
  EXPECT_FALSE(reader.try_process_next_packet(packet));
  // The fourth zero completes the field, and a length of 0 makes the packet whole at once.
  buffer.append_hex("00");
  ASSERT_TRUE(reader.try_process_next_packet(packet));
  EXPECT_EQ(packet.first, packet.second);

  buffer.append_hex("00 00 00 05 0a 0b 0c 0d");
  // The length can be read as soon as its 4 bytes are there, though one payload byte is still to
  // come.
  EXPECT_EQ(reader.get_next_packet_len(), 5u);
  EXPECT_FALSE(reader.try_process_next_packet(packet));
  buffer.append_hex("0e");
  ASSERT_TRUE(reader.try_process_next_packet(packet));
  EXPECT_EQ(Hex(packet), "0a 0b 0c 0d 0e");
  EXPECT_EQ(buffer.size(), 0u);
}

TEST(PacketFramingTest, SeveralPacketsComeOutOneAtATime) {
  TestBuffer buffer;
  Frame(buffer, "abc");
  Frame(buffer, "");
  Frame(buffer, "de");
  buffer.append_hex("00 00");  // start of a fourth packet
  ProtocolReader<TestBuffer> reader(buffer);

  ByteRange first, second, third, fourth;
  ASSERT_TRUE(reader.try_process_next_packet(first));
  ASSERT_TRUE(reader.try_process_next_packet(second));
  ASSERT_TRUE(reader.try_process_next_packet(third));
  EXPECT_FALSE(reader.try_process_next_packet(fourth));
  // Each range is its own packet's payload, and all stay valid until an
  // append: taking a packet out moves no bytes.
  EXPECT_EQ(Hex(first), "61 62 63");
  EXPECT_EQ(Hex(second), "");
  EXPECT_EQ(Hex(third), "64 65");
  // 7, 4 and 6 of the 19 bytes were taken out, which leaves these two.
  EXPECT_EQ(buffer.hex(), "00 00");
}

TEST(PacketFramingTest, LengthAboveTheLimitIsOversizedAndNeverWhole) {
  struct Case {
    std::string field;
    bool oversized;
  } cases[] = {
      {"04 00 00 00", false},  // exactly 64 MiB
      {"04 00 00 01", true},
      {"ff ff ff ff", true},
  };
  for (const auto& c : cases) {
    TestBuffer buffer;
    buffer.append_hex(c.field);
    ProtocolReader<TestBuffer> reader(buffer);
    EXPECT_EQ(reader.oversized(), c.oversized) << c.field;
    // True in each row for one of two reasons: the first lacks its payload, the others exceed the
    // limit.
    EXPECT_TRUE(reader.empty()) << c.field;
  }
  // With three bytes there is no length to judge yet, so oversized() answers false whatever they
  // hold.
  TestBuffer few;
  few.append_hex("ff ff ff");
  EXPECT_FALSE(ProtocolReader<TestBuffer>(few).oversized());

  EXPECT_TRUE(IsValidPacketLength(kMaxPacketLength));
  EXPECT_FALSE(IsValidPacketLength(std::size_t{kMaxPacketLength} + 1));
}

}  // namespace
}  // namespace Transport
}  // namespace CommonFiles
