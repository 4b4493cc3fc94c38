/*
 * Adds the length limit and the sizing rules to the byte buffer that packets are read into.
 */
#include "libnet/detail/transport_buffer.h"

#include <climits>

#include "libnet/error.h"

namespace Net {
namespace detail {

void TransportBuffer_Libnet::append(unsigned char const* first, unsigned char const* last) {
  std::size_t n = static_cast<std::size_t>(last - first);
  // MemBuff counts in int, so a greater length would not survive the cast below.
  if (n > static_cast<std::size_t>(INT_MAX))
    throw Net::Error("MemBuff: cannot hold " + std::to_string(n) + " bytes");
  buffer_.Append(reinterpret_cast<const char*>(first), static_cast<int>(n));
}

MemBuff TransportBuffer_Libnet::get_read_buffer(unsigned int chunk) {
  if (buffer_.Capacity() == 0) buffer_.Impl().ReserveExact(static_cast<int>(chunk));
  return buffer_;
}

void TransportBuffer_Libnet::shrink_if_idle(std::size_t capacity, std::size_t live) {
  // Handles given out earlier keep the old storage.
  if (buffer_.Capacity() > capacity && size() <= live) buffer_ = MemBuff(&buffer_);
}

}  // namespace detail
}  // namespace Net
