#include "Loom/protocol/payload.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "fabric/serialization/binary_form.h"

namespace Loom {
namespace protocol {

using fabric::Serialization::Array;
using fabric::Serialization::ArrayPtr;
using fabric::Serialization::ConstArrayPtr;
using fabric::Serialization::ConstContainerPtr;
using fabric::Serialization::ContainerPtr;
using fabric::Serialization::Tag;
using fabric::Serialization::version_t;

namespace {

namespace Form = fabric::Serialization::StlDTree::detail;
using Bytes = std::vector<unsigned char>;

// The one buffer kept for big byte forms. Never destroyed: containers may be
// dropped while static objects are being destroyed.
struct KeptStream {
  CommonFiles::Mutex mutex;
  Bytes spare GUARDED_BY(mutex);
  KeptStreamCounts counts GUARDED_BY(mutex);
};
KeptStream& Kept() {
  static KeptStream* kept = new KeptStream;
  return *kept;
}
// Small byte forms this thread made since its last big one: counted per
// thread, so that the request path shares no counter between threads.
thread_local int small_in_a_row = 0;

// The deleter of big buffers: the biggest one stays for the next.
void GiveBack(Bytes* stream) {
  std::unique_ptr<Bytes> owned(stream);
  KeptStream& kept = Kept();
  CommonFiles::MutexLock guard(kept.mutex);
  if (stream->capacity() > kept.spare.capacity()) {
    stream->clear();
    kept.spare.swap(*stream);
  }
}

// Counts a small byte form made by this thread; the kept big buffer goes
// after a run of them.
void CountSmall() {
  if (++small_in_a_row == kKeptStreamDropAfter) {
    KeptStream& kept = Kept();
    Bytes gone;
    CommonFiles::MutexLock guard(kept.mutex);
    gone.swap(kept.spare);
  }
}

// The allocator with which a received container is made in one block with
// the copy of its bytes: the bytes follow the object, and live and go with
// it. The block's size is asked for once per allocation.
template <class T>
struct WithBytesBehind {
  using value_type = T;
  std::size_t bytes;
  unsigned char** behind;  // where the bytes begin, once allocated

  WithBytesBehind(std::size_t n, unsigned char** at) : bytes(n), behind(at) {}
  template <class U>
  WithBytesBehind(const WithBytesBehind<U>& other) : bytes(other.bytes), behind(other.behind) {}
  T* allocate(std::size_t n) {
    void* block = ::operator new(n * sizeof(T) + bytes);
    *behind = static_cast<unsigned char*>(block) + n * sizeof(T);
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t) { ::operator delete(p); }
  template <class U>
  bool operator==(const WithBytesBehind<U>&) const {
    return true;
  }
};

// An empty buffer with room for `capacity` bytes.
std::shared_ptr<Bytes> NewStream(std::size_t capacity) {
  if (capacity < kKeptStreamMin) {
    CountSmall();
    auto stream = std::make_shared<Bytes>();
    stream->reserve(capacity);
    return stream;
  }
  small_in_a_row = 0;
  auto stream = std::make_unique<Bytes>();
  {
    KeptStream& kept = Kept();
    CommonFiles::MutexLock guard(kept.mutex);
    if (kept.spare.capacity() >= capacity) {
      stream->swap(kept.spare);
      ++kept.counts.reused;
    } else {
      ++kept.counts.fresh;
    }
  }
  if (stream->capacity() < capacity) stream->reserve(capacity);
  return std::shared_ptr<Bytes>(stream.release(), GiveBack);
}

}  // namespace

KeptStreamCounts GetKeptStreamCounts() {
  KeptStream& kept = Kept();
  CommonFiles::MutexLock guard(kept.mutex);
  return kept.counts;
}

ConstContainerPtr create_container(const unsigned char* first, const unsigned char* last) {
  return create_container(first, last, nullptr);
}

ConstContainerPtr create_container(const unsigned char* first, const unsigned char* last,
                                   std::shared_ptr<const void> keep) {
  if (!first || last <= first) return nullptr;
  const auto size = static_cast<std::size_t>(last - first);
  if (size > std::numeric_limits<unsigned>::max()) return nullptr;
  if (!Form::ValidStream(first, size)) return nullptr;
  if (keep) return std::make_shared<PayloadContainer>(std::move(keep), first, size);
  if (size < kKeptStreamMin) {
    // A received byte form is read, rarely grown: its copy lies in the
    // container's own block, behind it. A container that grows copies it
    // into a buffer of its own then; the bytes are never shared out (only a
    // byte form this side wrote is), so they need no keeper of their own.
    CountSmall();
    unsigned char* copy = nullptr;
    auto container = std::allocate_shared<PayloadContainer>(
        WithBytesBehind<PayloadContainer>(size, &copy));
    std::memcpy(copy, first, size);
    container->Keep(nullptr, copy, size);
    return container;
  }
  return std::make_shared<PayloadContainer>(first, size);
}

PayloadContainer::PayloadContainer(const unsigned char* data, std::size_t size) {
  owned_ = NewStream(size);
  owned_->assign(data, data + size);
  Keep(nullptr, owned_->data(), size);
}

PayloadContainer::PayloadContainer(std::shared_ptr<const void> keep, const unsigned char* data,
                                   std::size_t size) {
  Keep(std::move(keep), data, size);
}

void PayloadContainer::Keep(std::shared_ptr<const void> keep, const unsigned char* data,
                            std::size_t size) {
  keep_ = std::move(keep);
  data_ = data;
  size_ = size;
  has_stream_ = true;
}

bool PayloadContainer::Share(Pieces& pieces, const ConstContainerPtr& self) const {
  if (!has_stream_ || !canonical_) return false;
  std::shared_ptr<const void> head;
  if (data_ == inline_) {
    if (self.get() != this) return false;
    inline_shared_.store(true, std::memory_order_relaxed);
    head = self;
  } else {
    head = owned_ ? std::shared_ptr<const void>(owned_) : keep_;
  }
  pieces.data[0] = data_;
  pieces.size[0] = size_;
  pieces.count = 1;
  if (!tail_) {
    pieces.keep = std::move(head);
    return true;
  }
  pieces.data[1] = tail_->data();
  pieces.size[1] = tail_->size();
  pieces.count = 2;
  using Both = std::pair<std::shared_ptr<const void>, std::shared_ptr<const void>>;
  pieces.keep = std::make_shared<Both>(std::move(head), tail_);
  return true;
}

void PayloadContainer::Adopt(std::vector<unsigned char>&& stream) {
  CommonFiles::MutexLock guard(mutex_);
  owned_ = std::make_shared<Bytes>(std::move(stream));
  tail_.reset();
  Keep(nullptr, owned_->data(), owned_->size());
  canonical_ = true;
  appending_ = false;
  tree_.reset();
  has_tree_.store(false);
}

std::vector<unsigned char>& PayloadContainer::Room(std::size_t entry) {
  const std::size_t tail = tail_ ? tail_->size() : 0;
  const std::size_t old = (has_stream_ ? size_ : 8) + tail;
  // In place only while nobody shares the bytes: a sender may be writing
  // them out.
  if (!owned_ || owned_.use_count() > 1 || tail || owned_->capacity() < old + entry) {
    std::shared_ptr<Bytes> bigger =
        NewStream(old + entry < kKeptStreamMin ? std::max(old + entry, 2 * old) : old + entry);
    if (has_stream_) bigger->assign(data_, data_ + size_);
    if (tail) bigger->insert(bigger->end(), tail_->begin(), tail_->end());
    owned_ = std::move(bigger);
    tail_.reset();
  }
  if (!has_stream_) owned_->assign(8, 0);  // no entries yet
  return *owned_;
}

void PayloadContainer::Appended(const Tag& tag) {
  Bytes& stream = *owned_;
  Form::PutBE<8>(stream.data(), Form::GetBE<8>(stream.data()) + 1);
  keep_.reset();
  data_ = stream.data();
  size_ = stream.size();
  has_stream_ = canonical_ = appending_ = true;
  last_tag_ = tag.Id();
}

unsigned char* PayloadContainer::InlineRoom(std::size_t entry) {
  if (tail_ || inline_shared_.load(std::memory_order_relaxed)) return nullptr;
  if (!has_stream_) {
    if (8 + entry > kSmallStream) return nullptr;
    CountSmall();  // a small byte form all the same
    Form::PutBE<8>(inline_, 0);  // no entries yet
    owned_.reset();
    keep_.reset();
    data_ = inline_;
    size_ = 8;
    has_stream_ = true;
  } else if (data_ != inline_ || size_ + entry > kSmallStream) {
    return nullptr;
  }
  return inline_ + size_;
}

void PayloadContainer::InlineAppended(const Tag& tag, std::size_t entry) {
  Form::PutBE<8>(inline_, Form::GetBE<8>(inline_) + 1);
  size_ += entry;
  canonical_ = appending_ = true;
  last_tag_ = tag.Id();
}

bool PayloadContainer::Appendable(const Tag& tag) const {
  // A writer has the container to itself; a tree built by a reader before
  // this write is seen through the flag.
  if (has_tree_.load()) return false;
  return !written_ && (!has_stream_ || (appending_ && tag.Id() > last_tag_));
}

template <class K>
bool PayloadContainer::Append(const Tag& tag, const K& value) {
  if (!Appendable(tag)) return false;
  const std::size_t entry = 8 + Form::KindSize(value);
  if (unsigned char* at = InlineRoom(entry)) {
    at = Form::PutBE<4>(at, tag.Id());
    at = Form::PutBE<4>(at, Form::KindTypeId<K>());
    Form::PutKind(at, value);
    InlineAppended(tag, entry);
    return true;
  }
  Bytes& stream = Room(entry);
  unsigned char head[16];
  unsigned char* p = Form::PutBE<4>(head, tag.Id());
  p = Form::PutBE<4>(p, Form::KindTypeId<K>());
  if constexpr (std::is_same_v<K, std::string> || std::is_same_v<K, std::vector<unsigned char>>) {
    // Straight from the caller's bytes: the one copy of a blob.
    p = Form::PutBE<8>(p, value.size());
    stream.insert(stream.end(), head, p);
    stream.insert(stream.end(), value.begin(), value.end());
  } else {
    const std::size_t at = stream.size();
    stream.resize(at + entry);
    std::copy(head, p, stream.data() + at);
    Form::PutKind(stream.data() + at + 8, value);
  }
  Appended(tag);
  return true;
}

void PayloadContainer::SetShared(const Tag& tag,
                                 std::shared_ptr<const std::vector<unsigned char>> blob) {
  if (!blob || !Appendable(tag)) {
    Set(tag, blob ? *blob : std::vector<unsigned char>());
    return;
  }
  // The entry's head here, its bytes where the caller keeps them.
  unsigned char head[16];
  unsigned char* p = Form::PutBE<4>(head, tag.Id());
  p = Form::PutBE<4>(p, Form::BinaryType);
  p = Form::PutBE<8>(p, blob->size());
  if (unsigned char* at = InlineRoom(16)) {
    std::copy(head, p, at);
    InlineAppended(tag, 16);
  } else {
    Bytes& stream = Room(16);
    stream.insert(stream.end(), head, p);
    Appended(tag);
  }
  tail_ = std::move(blob);
}

const ContainerPtr& PayloadContainer::Tree() const {
  CommonFiles::MutexLock guard(mutex_);
  if (!tree_) {
    ConstContainerPtr parsed;
    if (has_stream_ && tail_) {
      Bytes joined(data_, data_ + size_);
      joined.insert(joined.end(), tail_->begin(), tail_->end());
      parsed = fabric::Serialization::StlDTree::CreateContainer(
          joined.data(), static_cast<unsigned>(joined.size()));
    } else if (has_stream_) {
      parsed =
          fabric::Serialization::StlDTree::CreateContainer(data_, static_cast<unsigned>(size_));
    }
    // The tree is this container's own: nobody else holds it as const.
    tree_ = parsed ? std::const_pointer_cast<fabric::Serialization::Container>(parsed)
                   : fabric::Serialization::StlDTree::CreateContainer();
    has_tree_.store(true);
  }
  return tree_;
}

const ContainerPtr& PayloadContainer::WritableTree() {
  Tree();
  written_ = true;
  has_stream_ = false;
  appending_ = false;
  owned_.reset();
  keep_.reset();
  tail_.reset();
  data_ = nullptr;
  size_ = 0;
  return tree_;
}

bool PayloadContainer::Exists(const Tag& tag) const { return Tree()->Exists(tag); }

void PayloadContainer::Set(const Tag& tag, const version_t& version) {
  WritableTree()->Set(tag, version);
}

void PayloadContainer::Get(const Tag& tag, version_t& version) const {
  static_cast<const Container&>(*Tree()).Get(tag, version);
}

#define LOOM_PAYLOAD_FORWARD(T)                                                         \
  void PayloadContainer::Set(const Tag& tag, const T& value) {                          \
    if (!Append(tag, value)) WritableTree()->Set(tag, value);                           \
  }                                                                                     \
  void PayloadContainer::Get(const Tag& tag, T& value) const {                          \
    static_cast<const Container&>(*Tree()).Get(tag, value);                             \
  }
FABRIC_SERIALIZATION_FOR_EACH_KIND(LOOM_PAYLOAD_FORWARD)
#undef LOOM_PAYLOAD_FORWARD

ArrayPtr PayloadContainer::CreateArray(const Tag& tag, unsigned count) {
  return WritableTree()->CreateArray(tag, count);
}

ConstArrayPtr PayloadContainer::GetArray(const Tag& tag) const {
  return static_cast<const Container&>(*Tree()).GetArray(tag);
}

// A writable handle may change the tree, so the kept bytes go.
ArrayPtr PayloadContainer::GetArray(const Tag& tag) { return WritableTree()->GetArray(tag); }

ContainerPtr PayloadContainer::CreateContainer(const Tag& tag) {
  return WritableTree()->CreateContainer(tag);
}

ConstContainerPtr PayloadContainer::GetContainer(const Tag& tag) const {
  return static_cast<const Container&>(*Tree()).GetContainer(tag);
}

ContainerPtr PayloadContainer::GetContainer(const Tag& tag) {
  return WritableTree()->GetContainer(tag);
}

// Received bytes may hold entries out of order, repeated or followed by
// others: those are written as the tree reads them.
bool PayloadContainer::GetBinary(std::vector<unsigned char>& out, bool append) const {
  if (has_stream_ && canonical_) {
    if (!append) out.clear();
    const std::size_t need = out.size() + size_ + (tail_ ? tail_->size() : 0);
    if (need > out.capacity()) out.reserve(std::max(need, 2 * out.capacity()));
    out.insert(out.end(), data_, data_ + size_);
    if (tail_) out.insert(out.end(), tail_->begin(), tail_->end());
    return true;
  }
  return Tree()->GetBinary(out, append);
}

}  // namespace protocol
}  // namespace Loom
