// The byte buffer on which the packet reader and writer
// (common_files/transport/packet_framing.h) run in the networking library.
#pragma once

#include <cstddef>

#include "libnet/mem_buff.h"

namespace Net {
namespace detail {

class TransportBuffer_Libnet {
 public:
  TransportBuffer_Libnet() = default;

  std::size_t size() const { return static_cast<std::size_t>(buffer_.Length()); }
  unsigned char const* begin() const {
    return reinterpret_cast<unsigned char const*>(buffer_.Get());
  }
  // Drops n bytes from the front without moving or overwriting anything:
  // ranges into the dropped bytes stay valid until the next append.
  void erase_beginning(std::size_t n) { buffer_.Erase(static_cast<int>(n)); }
  // Throws Net::Error when the buffer would exceed what a MemBuff holds.
  void append(unsigned char const* first, unsigned char const* last);
  // A handle to the same storage, through which descriptors read in place.
  MemBuff get_buffer() const { return buffer_; }
  // The same for a read of up to `chunk` bytes. A buffer without storage
  // takes exactly that much: grown by the buffer's rule, which doubles what
  // is needed, a first read's room would be big enough for the allocator to
  // map and unmap it on its own, for every short-lived connection.
  MemBuff get_read_buffer(unsigned int chunk);
  // Replaces the storage by a new one holding only the unread bytes, when
  // the capacity exceeds `capacity` while at most `live` bytes are unread.
  void shrink_if_idle(std::size_t capacity, std::size_t live);
  // What holds the storage for a caller that goes on reading a range of it.
  std::shared_ptr<const void> keeper() const { return buffer_.Keeper(); }
  // Moves the unread bytes to storage of their own when someone else holds
  // the current one: what they read there must not change.
  void detach_if_kept() {
    if (buffer_.Shared()) buffer_ = MemBuff(&buffer_);
  }

 private:
  MemBuff buffer_;
};

}  // namespace detail
}  // namespace Net
