// The byte buffer of the networking library: a queue of bytes, appended at the
// back and consumed from the front, shared by handle.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Net {

namespace detail {

// Leaves new bytes uninitialised: buffers grow to twice what they need and are
// then overwritten by reads and appends, so zero-filling them first would
// touch every page twice.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    typedef UninitialisedAllocator<U> other;
  };
  UninitialisedAllocator() = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace detail

// The shared storage behind MemBuff handles. Bytes in [read, write) are
// unread; bytes before the read position were consumed and may be overwritten
// at the next compaction or append; bytes after the write position are free.
//
// A buffer may also lend bytes it does not own (held unchanged by `keep`):
// they are read and consumed in place, and copied into storage of its own
// only when the buffer is written to.
class MemBuffImpl {
 public:
  MemBuffImpl() = default;
  MemBuffImpl(const char* data, int length);
  MemBuffImpl(std::shared_ptr<const void> keep, const char* data, int length);

  int Length() const { return write_ - read_; }
  // First unread byte; null when nothing is unread.
  const char* Get() const { return Length() ? Base() + read_ : nullptr; }
  // The byte at the read position, also when nothing is unread; null only
  // before any storage exists. Reads place bytes at Data() + Length().
  char* Data() {
    Own();
    return storage_.empty() ? nullptr : storage_.data() + read_;
  }
  // True while the bytes are lent, not owned.
  bool Lent() const { return lent_ != nullptr; }

  void Append(const char* data, int length);
  // Consumes n bytes from the front; consuming everything returns both
  // positions to 0 without touching the bytes.
  void Erase(int n);
  void Clear() {
    read_ = write_ = 0;
    lent_ = nullptr;
    keep_.reset();
  }
  // Overwrites `length` unread bytes starting `offset` bytes after the first
  // unread one. The range must lie inside the unread bytes.
  void Replace(const char* data, int length, int offset);

  // Room for n more bytes at Data() + Length().
  void PreAlloc(int n) { Resize(n + Length()); }
  // Storage of exactly n bytes for a buffer that has none yet (filled once
  // and never appended to again: it holds no more than it carries); as
  // PreAlloc(n) otherwise.
  void ReserveExact(int n);
  // Counts n bytes placed at Data() + Length() as appended.
  void LengthPost(int n);
  // Makes the storage hold at least n bytes from the read position on. Large,
  // mostly consumed storage is compacted first; growth doubles the need, with
  // a minimum of kMemBuffMinStorage. The storage never shrinks. Throws
  // Net::Error when n cannot be represented.
  void Resize(int n);

  std::size_t Capacity() const { return storage_.capacity(); }
  std::size_t StorageSize() const { return storage_.size(); }

 private:
  const char* Base() const { return lent_ ? lent_ : storage_.data(); }
  // Copies lent bytes into storage of its own.
  void Own();

  std::vector<char, detail::UninitialisedAllocator<char>> storage_;
  const char* lent_ = nullptr;
  std::shared_ptr<const void> keep_;
  int write_ = 0;
  int read_ = 0;
};

// A handle: copies share one storage, so bytes appended through one copy are
// seen through every other. Not locked; users guard shared copies.
class MemBuff {
 public:
  MemBuff();
  MemBuff(const MemBuff&) = default;
  MemBuff& operator=(const MemBuff&) = default;
  // An independent storage holding exactly the other buffer's unread bytes.
  explicit MemBuff(const MemBuff* other);
  MemBuff(const char* data, int length);
  explicit MemBuff(const std::string& text);
  // Lent bytes, not copied: `keep` holds them unchanged while the buffer
  // needs them.
  MemBuff(std::shared_ptr<const void> keep, const char* data, int length);

  int Length() const { return impl_->Length(); }
  const char* Get() const { return impl_->Get(); }
  void Append(const char* data, int length) { impl_->Append(data, length); }
  void Append(const std::string& text);
  void Erase(int n) { impl_->Erase(n); }
  void Clear() { impl_->Clear(); }
  void Replace(const char* data, int length, int offset) { impl_->Replace(data, length, offset); }
  void Replace(const std::string& text, int offset);
  std::size_t Capacity() const { return impl_->Capacity(); }
  bool Lent() const { return impl_->Lent(); }
  // Whether another handle than this one shares the storage.
  bool Shared() const { return impl_.use_count() > 1; }
  // What keeps the storage alive, for bytes handed out of it.
  std::shared_ptr<const void> Keeper() const { return impl_; }

  // The shared storage, for descriptors that read straight into it.
  MemBuffImpl& Impl() const { return *impl_; }

 private:
  std::shared_ptr<MemBuffImpl> impl_;
};

}  // namespace Net
