/*
 * Checks and walks the binary form without building a tree, and offers a container view of a
 * single entry. ValidStream does the bounds checking once for a whole stream; SkipValue then steps
 * over values without checks and depends on that earlier pass. OneEntry uses the same tag, type
 * and value layout to measure, write or read one entry, and throws for operations that a lone
 * entry cannot support.
 */
#include "fabric/serialization/binary_form.h"

#include "fabric/serialization/format.h"

namespace fabric::Serialization::StlDTree::detail {

namespace {

// Walks a stream the way the tree reader reads it, building nothing.
class Validator {
 public:
  Validator(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  // The depth is that of this container, 0 for the root. A huge count costs no more than the data
  // allows, because each entry must consume at least its tag and the first read past the end stops
  // the loop.
  bool Container(unsigned depth) {
    std::uint64_t count;
    if (!Number<8>(count)) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint64_t tag;
      if (!Number<4>(tag) || !Element(depth)) return false;
    }
    return true;
  }

 private:
  // Cannot wrap below zero, because pos_ moves forward just after a check that enough bytes
  // remain.
  std::size_t Remaining() const { return size_ - pos_; }

  template <int N>
  bool Number(std::uint64_t& v) {
    if (Remaining() < N) return false;
    v = GetBE<N>(data_ + pos_);
    pos_ += N;
    return true;
  }

  bool Skip(std::size_t n) {
    if (Remaining() < n) return false;
    pos_ += n;
    return true;
  }

  // A count of items of `unit` bytes each.
  bool Counted(std::size_t unit) {
    std::uint64_t n;
    // Dividing the remaining bytes avoids the overflow that n * unit could have: with 10 bytes
    // left and a unit of 4, n may be at most 2. The length is read first, so Remaining no longer
    // includes it.
    return Number<8>(n) && n <= Remaining() / unit && Skip(n * unit);
  }

  bool Array(unsigned depth) {
    std::uint64_t count;
    if (!Number<8>(count)) return false;
    for (std::uint64_t i = 0; i < count; ++i)
      if (!Element(depth)) return false;
    return true;
  }

  bool Element(unsigned depth) {
    std::uint64_t type;
    if (!Number<4>(type)) return false;
    switch (type) {
      case CharType: case UCharType: case BoolType: return Skip(1);
      case ShortType: case UShortType: return Skip(2);
      case IntType: case UIntType: return Skip(4);
      case LongLongType: case ULongLongType: return Skip(8);
      case StringType: case BinaryType: return Counted(1);
      case WStringType: return Counted(4);
      // The depth is tested before descending, which bounds the recursion however the input is
      // nested.
      case ArrayType: return depth < kMaxNestingDepth && Array(depth + 1);
      case ContainerType: return depth < kMaxNestingDepth && Container(depth + 1);
      default: return false;
    }
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

bool ValidStream(const unsigned char* data, std::size_t size) {
  if (!data && size) return false;
  // Bytes after the root container are accepted, since the end position is not compared with size.
  // A null pointer with size 0 fails here because the count needs 8 bytes.
  return Validator(data, size).Container(0);
}

// Takes p just past the type id and returns the address after the value; for the string "ab" that
// is p + 8 + 2. Requires a stream that ValidStream has accepted, as lengths and counts are used
// unchecked.
const unsigned char* SkipValue(std::uint32_t type, const unsigned char* p) {
  switch (type) {
    case CharType: case UCharType: case BoolType: return p + 1;
    case ShortType: case UShortType: return p + 2;
    case IntType: case UIntType: return p + 4;
    case LongLongType: case ULongLongType: return p + 8;
    case StringType: case BinaryType: return p + 8 + GetBE<8>(p);
    case WStringType: return p + 8 + 4 * GetBE<8>(p);
    case ArrayType: {
      const std::uint64_t count = GetBE<8>(p);
      p += 8;
      for (std::uint64_t i = 0; i < count; ++i)
        p = SkipValue(static_cast<std::uint32_t>(GetBE<4>(p)), p + 4);
      return p;
    }
    default: {  // ContainerType: a validated stream holds no other
      const std::uint64_t count = GetBE<8>(p);
      p += 8;
      // A container entry starts with its tag, so the type is at p + 4 and the value at p + 8;
      // array elements have no tag.
      for (std::uint64_t i = 0; i < count; ++i)
        p = SkipValue(static_cast<std::uint32_t>(GetBE<4>(p + 4)), p + 8);
      return p;
    }
  }
}

void ThrowEntry(const Tag& tag, ContainerElementAccessError::ReasonEnum reason) {
  throw ContainerElementAccessError(tag, reason, __FILE__, __LINE__);
}

void ThrowElement(unsigned index, ArrayElementAccessError::ReasonEnum reason) {
  throw ArrayElementAccessError(index, reason, __FILE__, __LINE__);
}

// Does not return, which is why the unsupported members below need no return statement.
void ThrowUnsupported() { throw UnsupportedOperationError(__FILE__, __LINE__); }

// ---- OneEntry ----------------------------------------------------------------

std::size_t OneEntry::Size() const {
  // Zero can mean "nothing put yet" because a written entry has at least 8 bytes of tag and type.
  if (size_ == 0) ThrowUnsupported();
  return size_;
}

template <class K>
void OneEntry::Put(const Tag& tag, const K& value) {
  // One entry, once: another tag or a second Put throws. With a null out_ the call just records
  // the size; otherwise the space is checked before size_ is set or a byte is written.
  if (tag.Id() != tag_id_ || size_ != 0) ThrowUnsupported();
  const std::size_t size = 8 + KindSize(value);
  if (out_ && static_cast<std::size_t>(limit_ - out_) < size) ThrowUnsupported();
  size_ = size;
  if (out_) PutKind(PutBE<4>(PutBE<4>(out_, tag_id_), KindTypeId<K>()), value);
}

template <class K>
void OneEntry::Take(const Tag& tag, K& value) const {
  // entry_ points at the type id, with the tag already behind it. A foreign tag is unsupported
  // use, whereas a null entry_ is reported as NotFound.
  if (tag.Id() != tag_id_) ThrowUnsupported();
  if (!entry_) ThrowEntry(tag, ContainerElementAccessError::NotFound);
  if (GetBE<4>(entry_) != KindTypeId<K>())
    ThrowEntry(tag, ContainerElementAccessError::InvalidType);
  GetKind(entry_ + 4, value);
}

bool OneEntry::Exists(const Tag& tag) const {
  if (tag.Id() != tag_id_) ThrowUnsupported();
  // True for an entry being read and equally after a Put, including one that was just measured.
  return entry_ != nullptr || size_ != 0;
}

#define FABRIC_SERIALIZATION_DEFINE(T)                                    \
  void OneEntry::Set(const Tag& tag, const T& value) { Put(tag, value); } \
  void OneEntry::Get(const Tag& tag, T& value) const { Take(tag, value); }
// Expands to one Set and Get pair per plain kind, each forwarding to Put or Take.
FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_SERIALIZATION_DEFINE)
#undef FABRIC_SERIALIZATION_DEFINE

void OneEntry::Set(const Tag&, const version_t&) { ThrowUnsupported(); }
void OneEntry::Get(const Tag&, version_t&) const { ThrowUnsupported(); }
ArrayPtr OneEntry::CreateArray(const Tag&, unsigned) { ThrowUnsupported(); }
ConstArrayPtr OneEntry::GetArray(const Tag&) const { ThrowUnsupported(); }
ArrayPtr OneEntry::GetArray(const Tag&) { ThrowUnsupported(); }
ContainerPtr OneEntry::CreateContainer(const Tag&) { ThrowUnsupported(); }
ConstContainerPtr OneEntry::GetContainer(const Tag&) const { ThrowUnsupported(); }
ContainerPtr OneEntry::GetContainer(const Tag&) { ThrowUnsupported(); }
// Reports failure by its return value instead of throwing, and leaves the buffer untouched.
bool OneEntry::GetBinary(std::vector<unsigned char>&, bool) const { return false; }

}  // namespace fabric::Serialization::StlDTree::detail
