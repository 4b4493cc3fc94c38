/*
 * Keeps a queue of bytes in one growing block, between a read position that moves as bytes are
 * consumed and a write position that moves as they are added. MemBuff handles pass their calls to
 * a shared MemBuffImpl. Lent bytes are consumed in place, and whatever writes to the buffer first
 * goes through Own. To read straight into the block, call PreAlloc, fill from Data() + Length(),
 * then call LengthPost.
 */
#include "libnet/mem_buff.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "libnet/error.h"
#include "libnet/limits.h"

namespace Net {

namespace {

int CheckedLength(std::size_t n) {
  if (n > static_cast<std::size_t>(INT_MAX))
    throw Error("MemBuff: cannot hold " + std::to_string(n) + " bytes");
  return static_cast<int>(n);
}

}  // namespace

MemBuffImpl::MemBuffImpl(const char* data, int length) {
  assert(length >= 0);
  storage_.assign(data, data + length);
  write_ = length;
}

MemBuffImpl::MemBuffImpl(std::shared_ptr<const void> keep, const char* data, int length)
    : lent_(data), keep_(std::move(keep)) {
  assert(length >= 0);
  write_ = length;
}

void MemBuffImpl::Own() {
  if (!lent_) return;
  storage_.assign(lent_ + read_, lent_ + write_);
  // Comes before read_ is cleared, because Length() is the difference of the two positions. With
  // 10 lent bytes and 3 consumed, 7 are copied and the positions become 0 and 7.
  write_ = Length();
  read_ = 0;
  lent_ = nullptr;
  keep_.reset();
}

void MemBuffImpl::Resize(int n) {
  assert(n >= 0);
  Own();
  const std::size_t size = storage_.size();
  // Nothing consumed, nothing to move: a buffer filling up for one big
  // packet would otherwise move everything it holds on every read.
  if (read_ > 0 && 2 * static_cast<std::size_t>(Length()) < size &&
      size > static_cast<std::size_t>(kMemBuffCompactThreshold)) {
    // The old and new places may overlap, hence memmove.
    std::memmove(storage_.data(), storage_.data() + read_, Length());
    write_ = Length();
    read_ = 0;
  }
  // Consumed bytes in front still take up room, so they count. With 24 of 1024 bytes consumed,
  // appending 100 asks for n = 1100; need is 1124 and the storage grows to 2248.
  const std::size_t need = static_cast<std::size_t>(read_) + static_cast<std::size_t>(n);
  if (size - read_ >= static_cast<std::size_t>(n)) return;
  if (need > static_cast<std::size_t>(INT_MAX))
    throw Error("MemBuff: cannot hold " + std::to_string(need) + " bytes");
  std::size_t grown = need <= static_cast<std::size_t>(kMemBuffMinStorage)
                          ? static_cast<std::size_t>(kMemBuffMinStorage)
                          : 2 * need;
  // The positions are ints, so doubling stops at INT_MAX.
  if (grown > static_cast<std::size_t>(INT_MAX)) grown = INT_MAX;
  // Exactly the computed size: vector's own growth would add its factor.
  std::vector<char, detail::UninitialisedAllocator<char>> bigger;
  bigger.reserve(grown);
  // Copies the consumed bytes too, which keeps read_ and write_ valid in the new block.
  bigger.assign(storage_.begin(), storage_.end());
  bigger.resize(grown);
  storage_.swap(bigger);
}

void MemBuffImpl::ReserveExact(int n) {
  assert(n >= 0);
  Own();
  if (!storage_.empty() || Length() > 0) return PreAlloc(n);
  // From empty, the vector allocates exactly what it is resized to.
  storage_.resize(static_cast<std::size_t>(n));
}

void MemBuffImpl::Append(const char* data, int length) {
  assert(length >= 0);
  if (length == 0) return;
  // Subtracting keeps the check itself from overflowing an int.
  if (length > INT_MAX - Length())
    throw Error("MemBuff: cannot hold " + std::to_string(Length()) + " + " +
                std::to_string(length) + " bytes");
  Own();
  Resize(length + Length());
  // write_ is used only after Resize, which may have moved the bytes to the front.
  std::memcpy(storage_.data() + write_, data, length);
  write_ += length;
}

void MemBuffImpl::Erase(int n) {
  assert(n >= 0);
  if (n < Length()) {
    read_ += n;
  } else {
    read_ = write_ = 0;
    // Lets go of the lent bytes as soon as the last one is consumed, not when the buffer dies.
    if (lent_) {
      lent_ = nullptr;
      keep_.reset();
    }
  }
}

void MemBuffImpl::Replace(const char* data, int length, int offset) {
  assert(length >= 0 && offset >= 0 && offset <= Length() && length <= Length() - offset);
  Own();
  if (length) std::memcpy(storage_.data() + read_ + offset, data, length);
}

void MemBuffImpl::LengthPost(int n) {
  Own();
  assert(n >= 0 && static_cast<std::size_t>(write_) + n <= storage_.size());
  write_ += n;
}

MemBuff::MemBuff() : impl_(std::make_shared<MemBuffImpl>()) {}

MemBuff::MemBuff(const MemBuff* other)
    : impl_(other ? std::make_shared<MemBuffImpl>(other->Get(), other->Length())
                  : std::make_shared<MemBuffImpl>()) {}

MemBuff::MemBuff(const char* data, int length) : MemBuff() { Append(data, length); }

MemBuff::MemBuff(std::shared_ptr<const void> keep, const char* data, int length)
    : impl_(std::make_shared<MemBuffImpl>(std::move(keep), data, length)) {}

MemBuff::MemBuff(const std::string& text)
    : impl_(std::make_shared<MemBuffImpl>(text.data(), CheckedLength(text.size()))) {}

void MemBuff::Append(const std::string& text) {
  impl_->Append(text.data(), CheckedLength(text.size()));
}

void MemBuff::Replace(const std::string& text, int offset) {
  impl_->Replace(text.data(), CheckedLength(text.size()), offset);
}

}  // namespace Net
