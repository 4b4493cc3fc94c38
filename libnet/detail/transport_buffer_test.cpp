#include "libnet/detail/transport_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common_files/transport/packet_framing.h"

namespace Net {
namespace detail {
namespace {

using CommonFiles::Transport::ByteRange;

void Append(TransportBuffer_Libnet& b, const std::string& bytes) {
  auto p = reinterpret_cast<unsigned char const*>(bytes.data());
  b.append(p, p + bytes.size());
}

TEST(TransportBufferTest, SharesStorageWithItsHandle) {
  TransportBuffer_Libnet b;
  EXPECT_EQ(b.size(), 0u);
  MemBuff handle = b.get_buffer();
  handle.Append("xyz", 3);  // what a descriptor read does
  EXPECT_EQ(b.size(), 3u);
  EXPECT_EQ(std::memcmp(b.begin(), "xyz", 3), 0);
}

TEST(TransportBufferTest, PacketsStayInPlaceUntilTheNextAppend) {
  TransportBuffer_Libnet b;
  CommonFiles::Transport::ProtocolReader<TransportBuffer_Libnet> reader(b);
  // 00 00 00 02 "hi" then 00 00 00 03 "you", in one append.
  Append(b, std::string("\0\0\0\2hi\0\0\0\3you", 13));
  ByteRange first, second;
  ASSERT_TRUE(reader.try_process_next_packet(first));
  ASSERT_TRUE(reader.try_process_next_packet(second));
  EXPECT_EQ(b.size(), 0u);
  // Taking both out moved and overwrote nothing.
  EXPECT_EQ(std::string(first.first, first.second), "hi");
  EXPECT_EQ(std::string(second.first, second.second), "you");
}

TEST(TransportBufferTest, BigIdleBufferGivesItsMemoryBack) {
  TransportBuffer_Libnet b;
  Append(b, std::string(3 * 1024 * 1024, 'x'));
  b.erase_beginning(3 * 1024 * 1024 - 10);
  ASSERT_GT(b.get_buffer().Capacity(), 1024u * 1024u);
  b.shrink_if_idle(1024 * 1024, 1023);
  EXPECT_EQ(b.get_buffer().Capacity(), 10u);
  EXPECT_EQ(b.size(), 10u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.begin()), 10), std::string(10, 'x'));

  // Small buffers, and big ones still holding much, stay as they are.
  TransportBuffer_Libnet busy;
  Append(busy, std::string(2 * 1024 * 1024, 'x'));
  std::size_t capacity = busy.get_buffer().Capacity();
  busy.shrink_if_idle(1024 * 1024, 1023);
  EXPECT_EQ(busy.get_buffer().Capacity(), capacity);
}

TEST(TransportBufferTest, AFirstReadTakesRoomOfExactlyItsChunk) {
  TransportBuffer_Libnet b;
  MemBuff room = b.get_read_buffer(65536);
  EXPECT_EQ(room.Capacity(), 65536u);  // not the doubled 128 KiB
  room.Append("xyz", 3);               // what a descriptor read does
  EXPECT_EQ(b.size(), 3u);
  // Storage once made follows the buffer's own growth rule.
  EXPECT_EQ(b.get_read_buffer(65536).Capacity(), 65536u);
  b.get_read_buffer(65536).Impl().PreAlloc(65536);
  EXPECT_EQ(b.get_buffer().Capacity(), 2u * (65536 + 3));
  EXPECT_EQ(std::memcmp(b.begin(), "xyz", 3), 0);
  // Given back whole, the next first read takes its chunk again.
  b.erase_beginning(3);
  b.shrink_if_idle(1024, 0);
  EXPECT_EQ(b.get_buffer().Capacity(), 0u);
  EXPECT_EQ(b.get_read_buffer(1024).Capacity(), 1024u);
}

}  // namespace
}  // namespace detail
}  // namespace Net
