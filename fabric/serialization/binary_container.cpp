/*
 * Keeps a serialized structure as a tree of typed values in memory and converts that tree to and
 * from a flat byte form. ContainerImpl and ArrayImpl are thin handles that share ownership of a
 * node with the tree, so a write through a child handle shows up in its parent. Writing takes two
 * passes over the tree: SizeCounter adds up the bytes and looks for unfilled array slots, then
 * BinaryWriter appends to a buffer reserved to that size. Reading goes through BinaryReader, which
 * builds a new tree and gives it up as a whole at the first malformed item. The counter, the
 * writer and the reader each spell out the same layout, so a change to one has to be made in all
 * three.
 */
#include "fabric/serialization/binary_container.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "fabric/serialization/binary_form.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/format.h"

namespace fabric::Serialization::StlDTree {
namespace detail {

// A node of the tree. The alternative's index is its type id; index 0 is an
// array slot that was never filled.
using Value = std::variant<std::monostate, char, unsigned char, short, unsigned short, int,
                           unsigned int, long long, unsigned long long, std::string,
                           std::wstring, bool, std::vector<unsigned char>,
                           std::shared_ptr<ArrayValue>, std::shared_ptr<ContainerValue>>;

// There are 15 alternatives, so ContainerType has to be 14. This checks the count only: reordering
// the alternatives would still compile, yet change the type ids written to the byte form.
static_assert(std::variant_size_v<Value> == ContainerType + 1);

// The number of slots is set at construction or by the reader, and Set never extends it. Slots
// start as monostate, which marks them as unfilled.
struct ArrayValue {
  ArrayValue() = default;
  explicit ArrayValue(unsigned count) : slots(count) {}

  std::vector<Value> slots;
};

// Entries sorted by ascending tag: serializers mostly set tags in ascending
// order and the reader meets them sorted, so inserts are appends.
struct ContainerValue {
  using Entry = std::pair<std::uint32_t, Value>;

  // Binary search, which relies on entries being sorted with one entry per tag. The pointer refers
  // into the vector, so the next InsertValue may invalidate it.
  const Value* FindValue(std::uint32_t tag) const {
    auto it = LowerBound(tag);
    return it != entries.end() && it->first == tag ? &it->second : nullptr;
  }

  bool ValueExists(std::uint32_t tag) const { return FindValue(tag) != nullptr; }

  // Inserts the entry, or replaces the value of an existing one whatever its type.
  void InsertValue(std::uint32_t tag, Value value) {
    // A tag above the last one keeps the order by appending. The comparison is strict, so a tag
    // equal to the last one goes on to the search below and replaces that value.
    if (entries.empty() || entries.back().first < tag) {
      entries.emplace_back(tag, std::move(value));
      return;
    }
    // With tags 1, 3, 5 present, inserting 4 stops at 5 and places the entry before it, while
    // inserting 3 stops at 3 and overwrites its value.
    auto it = std::lower_bound(entries.begin(), entries.end(), tag,
                               [](const Entry& e, std::uint32_t t) { return e.first < t; });
    if (it != entries.end() && it->first == tag)
      it->second = std::move(value);
    else
      entries.emplace(it, tag, std::move(value));
  }

  // Orders entries read in arrival order by tag; of several entries under one
  // tag the last one read stays. Entries already in ascending order (what
  // every writer of this form produces) cost one pass; any other order costs
  // one sort, so a peer that sends tags descending pays N log N, not an
  // insertion per entry. What is sorted is a key of tag and arrival index per
  // entry, 8 bytes each, and every entry then moves once to its place: a
  // sort of the entries themselves would move each of them log N times
  // through memory far larger than the cache.
  static void SortKeepingLast(std::vector<Entry>& entries) {
    // Equal neighbours count as out of order too, so a duplicate tag leads to the pass that drops
    // it.
    const auto not_ascending = [](const Entry& a, const Entry& b) { return a.first >= b.first; };
    if (std::adjacent_find(entries.begin(), entries.end(), not_ascending) == entries.end())
      return;
    // The reader's input is below 4 GiB and an entry takes at least 9 bytes:
    // an index fits in the key's low 32 bits.
    std::vector<std::uint64_t> keys(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
      keys[i] = (static_cast<std::uint64_t>(entries[i].first) << 32) | static_cast<std::uint32_t>(i);
    // Tags arriving as 5, 2, 5 give the keys (5,0), (2,1), (5,2), which sort to (2,1), (5,0),
    // (5,2). The loop skips (5,0) because the next key has the same tag, and keeps arrivals 1 and
    // 2.
    std::sort(keys.begin(), keys.end());
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      // Under one tag the keys run by arrival; the last of the run stays.
      if (k + 1 < keys.size() && keys[k + 1] >> 32 == keys[k] >> 32) continue;
      // The cast cuts the key down to its low half, the arrival index. Each index occurs in one
      // key only, so no entry is moved from twice.
      sorted.push_back(std::move(entries[static_cast<std::uint32_t>(keys[k])]));
    }
    entries.swap(sorted);
  }

  std::vector<Entry>::const_iterator LowerBound(std::uint32_t tag) const {
    return std::lower_bound(entries.begin(), entries.end(), tag,
                            [](const Entry& e, std::uint32_t t) { return e.first < t; });
  }

  std::vector<Entry> entries;
};

// ---- Sizes -------------------------------------------------------------

struct SizeCounter {
  std::size_t total = 0;
  bool complete = true;  // false once an unfilled array slot is met

  // Eight bytes for the entry count, then four for the tag and four for the type id of each entry.
  // A container holding a single int takes 8 + 8 + 4 = 20 bytes.
  void Container(const ContainerValue& node) {
    total += 8;
    for (const auto& [tag, value] : node.entries) {
      total += 8;
      Add(value);
    }
  }

  // Slots have no tag, so each adds only its four-byte type id to the value: three shorts take 8 +
  // 3 * (4 + 2) = 26 bytes.
  void Array(const ArrayValue& node) {
    total += 8;
    for (const Value& value : node.slots) {
      total += 4;
      Add(value);
    }
  }

  void Add(const Value& value) {
    switch (value.index()) {
      // Counting goes on after an unfilled slot, so the total then covers the type id of that slot
      // but no value.
      case 0: complete = false; break;
      case CharType: case UCharType: case BoolType: total += 1; break;
      case ShortType: case UShortType: total += 2; break;
      case IntType: case UIntType: total += 4; break;
      case LongLongType: case ULongLongType: total += 8; break;
      case StringType: total += 8 + std::get<std::string>(value).size(); break;
      // Characters travel as four bytes each whatever the width of wchar_t, matching
      // WriteStringSymbol; the length written before them counts characters, not bytes.
      case WStringType: total += 8 + 4 * std::get<std::wstring>(value).size(); break;
      case BinaryType: total += 8 + std::get<std::vector<unsigned char>>(value).size(); break;
      case ArrayType: Array(*std::get<std::shared_ptr<ArrayValue>>(value)); break;
      case ContainerType: Container(*std::get<std::shared_ptr<ContainerValue>>(value)); break;
    }
  }
};

// ---- Writer ------------------------------------------------------------

// Appends to a vector reserved beforehand from SizeCounter, so it never
// reallocates; appending instead of resizing first spares a pass that would
// zero every byte before it is written.
class BinaryWriter {
 public:
  explicit BinaryWriter(std::vector<unsigned char>& out) : out_(out) {}

  void Write(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    out_.insert(out_.end(), p, p + n);
  }
  void Write(unsigned long long v) { Put<8>(v); }
  void Write(long long v) { Put<8>(static_cast<unsigned long long>(v)); }
  void Write(unsigned int v) { Put<4>(v); }
  void Write(int v) { Put<4>(static_cast<unsigned int>(v)); }
  void Write(unsigned short v) { Put<2>(v); }
  void Write(short v) { Put<2>(static_cast<unsigned short>(v)); }
  void Write(unsigned char v) { out_.push_back(v); }
  void Write(char v) { out_.push_back(static_cast<unsigned char>(v)); }
  void Write(bool v) { out_.push_back(v ? 1 : 0); }
  void Write(const std::vector<unsigned char>& v) {
    Write(static_cast<unsigned long long>(v.size()));
    Write(v.data(), v.size());
  }
  void Write(const std::string& v) {
    Write(static_cast<unsigned long long>(v.size()));
    Write(v.data(), v.size());
  }
  void Write(const std::wstring& v) {
    Write(static_cast<unsigned long long>(v.size()));
    for (wchar_t c : v) WriteStringSymbol(c);
  }
  void WriteStringSymbol(wchar_t c) { Put<4>(static_cast<std::uint32_t>(c)); }

  void Container(const ContainerValue& node) {
    Write(static_cast<unsigned long long>(node.entries.size()));
    for (const auto& [tag, value] : node.entries) {
      Write(static_cast<unsigned int>(tag));
      Element(value);
    }
  }

  void Array(const ArrayValue& node) {
    Write(static_cast<unsigned long long>(node.slots.size()));
    for (const Value& value : node.slots) Element(value);
  }

 private:
  // Writes the most significant byte first by filling the buffer from its end: 0x0102 as two bytes
  // becomes 01 02. Signed callers cast to unsigned beforehand, so the shift never works on a
  // negative number.
  template <int N, class U>
  void Put(U v) {
    unsigned char bytes[N];
    for (int i = N - 1; i >= 0; --i) {
      bytes[i] = static_cast<unsigned char>(v & 0xFF);
      v >>= 8;
    }
    out_.insert(out_.end(), bytes, bytes + N);
  }

  // The variant index doubles as the type id on the wire. The visit then picks the Write overload
  // for the exact type held, and nested nodes recurse through Array and Container.
  void Element(const Value& value) {
    Write(static_cast<unsigned int>(value.index()));
    std::visit(
        [this](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::monostate>) {
            // Never reached: incomplete trees are refused before writing.
          } else if constexpr (std::is_same_v<V, std::shared_ptr<ArrayValue>>) {
            Array(*v);
          } else if constexpr (std::is_same_v<V, std::shared_ptr<ContainerValue>>) {
            Container(*v);
          } else {
            Write(v);
          }
        },
        value);
  }

  std::vector<unsigned char>& out_;
};

// ---- Reader ------------------------------------------------------------

// Reads the byte form; every Read returns false, leaving its output alone,
// when the input ends before the item does.
class BinaryReader {
 public:
  // The reader keeps the pointer without copying, so the input has to outlive it.
  BinaryReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

  // pos_ never passes size_, because every advance is preceded by a check against this value; the
  // subtraction therefore cannot wrap.
  std::size_t Remaining() const { return size_ - pos_; }

  bool Read(unsigned long long& v) { return Get<8>(v); }
  bool Read(long long& v) { return GetSigned<8, unsigned long long>(v); }
  bool Read(unsigned int& v) { return Get<4>(v); }
  bool Read(int& v) { return GetSigned<4, unsigned int>(v); }
  bool Read(unsigned short& v) { return Get<2>(v); }
  bool Read(short& v) { return GetSigned<2, unsigned short>(v); }
  bool Read(unsigned char& v) { return Get<1>(v); }
  bool Read(char& v) { return GetSigned<1, unsigned char>(v); }
  bool Read(bool& v) {
    unsigned char b;
    if (!Get<1>(b)) return false;
    // Any nonzero byte reads as true, although the writer produces only 0 and 1.
    v = b != 0;
    return true;
  }
  bool Read(std::string& v) {
    unsigned long long n;
    // The length is compared with what is left before anything is allocated or added to pos_, so a
    // huge length neither overflows the position nor reserves memory.
    if (!Get<8>(n) || n > Remaining()) return false;
    v.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }
  bool Read(std::vector<unsigned char>& v) {
    unsigned long long n;
    if (!Get<8>(n) || n > Remaining()) return false;
    v.assign(data_ + pos_, data_ + pos_ + n);
    pos_ += n;
    return true;
  }
  bool Read(std::wstring& v) {
    unsigned long long n;
    // Dividing the remainder avoids the overflow that 4 * n could have. With 10 bytes left, at
    // most 2 characters are accepted.
    if (!Get<8>(n) || n > Remaining() / 4) return false;
    std::wstring s(n, L'\0');
    for (auto& c : s) ReadStringSymbol(c);
    v.swap(s);
    return true;
  }
  // Caller has checked that four bytes remain.
  bool ReadStringSymbol(wchar_t& c) {
    std::uint32_t u;
    if (!Get<4>(u)) return false;
    c = static_cast<wchar_t>(u);
    return true;
  }

  // Entries are collected in a local vector and swapped in at the end, so a failed read leaves the
  // node as it was.
  bool Container(ContainerValue& node, unsigned depth) {
    unsigned long long count;
    if (!Get<8>(count)) return false;
    std::vector<ContainerValue::Entry> entries;
    // The count comes from the input, so the reservation is capped by what the remaining bytes
    // could hold at eight header bytes per entry. With 24 bytes left at most 3 entries are
    // reserved, whatever the count says.
    entries.reserve(std::min<unsigned long long>(count, Remaining() / 8));
    for (unsigned long long i = 0; i < count; ++i) {
      unsigned int tag;
      if (!Read(tag)) return false;
      // The value is read in place inside the new entry. The reference stays valid during the
      // recursion because nested nodes fill vectors of their own.
      if (!Element(entries.emplace_back(tag, Value()).second, depth)) return false;
    }
    // FindValue searches by halves, so the entries must be sorted and free of duplicates before
    // the node is used.
    ContainerValue::SortKeepingLast(entries);
    node.entries.swap(entries);
    return true;
  }

  bool Array(ArrayValue& node, unsigned depth) {
    unsigned long long count;
    if (!Get<8>(count)) return false;
    std::vector<Value> slots;
    // A slot takes at least the four bytes of its type id, hence the divisor 4 where a container
    // uses 8.
    slots.reserve(std::min<unsigned long long>(count, Remaining() / 4));
    for (unsigned long long i = 0; i < count; ++i) {
      if (!Element(slots.emplace_back(), depth)) return false;
    }
    node.slots.swap(slots);
    return true;
  }

 private:
  // Most significant byte first, the reverse of Put: the bytes 01 02 give 1, then (1 << 8) | 2 =
  // 258. On short input neither v nor the position changes.
  template <int N, class U>
  bool Get(U& v) {
    if (Remaining() < N) return false;
    U r = 0;
    for (int i = 0; i < N; ++i) r = static_cast<U>((r << 8) | data_[pos_ + i]);
    pos_ += N;
    v = r;
    return true;
  }

  // Reads the bit pattern as unsigned and converts it afterwards: FF FE as a short is 65534, which
  // becomes -2.
  template <int N, class U, class S>
  bool GetSigned(S& v) {
    U u;
    if (!Get<N>(u)) return false;
    v = static_cast<S>(u);
    return true;
  }

  // Reads a type id and the value it announces into `out`.
  bool Element(Value& out, unsigned depth) {
    unsigned int type;
    if (!Read(type)) return false;
    switch (type) {
      case CharType: return ReadAs<char>(out);
      case UCharType: return ReadAs<unsigned char>(out);
      case ShortType: return ReadAs<short>(out);
      case UShortType: return ReadAs<unsigned short>(out);
      case IntType: return ReadAs<int>(out);
      case UIntType: return ReadAs<unsigned int>(out);
      case LongLongType: return ReadAs<long long>(out);
      case ULongLongType: return ReadAs<unsigned long long>(out);
      case StringType: return ReadAs<std::string>(out);
      case WStringType: return ReadAs<std::wstring>(out);
      case BoolType: return ReadAs<bool>(out);
      case BinaryType: return ReadAs<std::vector<unsigned char>>(out);
      case ArrayType: {
        // The root is read at depth 0 and each nested array or container adds one, so this bounds
        // the recursion however the input is nested. Arrays and containers count alike.
        if (depth >= kMaxNestingDepth) return false;
        auto node = std::make_shared<ArrayValue>();
        if (!Array(*node, depth + 1)) return false;
        out = std::move(node);
        return true;
      }
      case ContainerType: {
        if (depth >= kMaxNestingDepth) return false;
        auto node = std::make_shared<ContainerValue>();
        if (!Container(*node, depth + 1)) return false;
        out = std::move(node);
        return true;
      }
      // Type id 0 ends up here as well, so a tree that was read never holds an unfilled slot.
      default: return false;
    }
  }

  // Creates the alternative first and reads straight into it. After a failure `out` holds a
  // default value of T, which does no harm because Container and Array then discard all they
  // collected.
  template <class T>
  bool ReadAs(Value& out) {
    return Read(out.emplace<T>());
  }

  const unsigned char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace detail

using detail::ArrayValue;
using detail::ContainerValue;
using detail::Value;

// ---- Factories -----------------------------------------------------------

ContainerPtr CreateContainer() { return std::make_shared<ContainerImpl>(); }

// Gives null on failure instead of throwing. Null data with size 0 passes the first check but
// still fails, since even an empty container needs the eight bytes of its count.
ConstContainerPtr CreateContainer(const void* data, unsigned size) {
  if (!data && size) return nullptr;
  auto root = std::make_shared<ContainerValue>();
  detail::BinaryReader reader(static_cast<const unsigned char*>(data), size);
  if (!reader.Container(*root, 0)) return nullptr;
  return std::make_shared<ContainerImpl>(std::move(root));
}

// ---- ContainerImpl ---------------------------------------------------------

ContainerImpl::ContainerImpl() : node_(std::make_shared<ContainerValue>()) {}

// Shares the node instead of copying it, so all handles on one node see each other's changes.
ContainerImpl::ContainerImpl(std::shared_ptr<ContainerValue> node) : node_(std::move(node)) {}

bool ContainerImpl::Exists(const Tag& tag) const { return node_->ValueExists(tag.Id()); }

// A version is stored as an array of two unsigned shorts, first number in slot 0 and second in
// slot 1. Get accepts only that element type, so the two have to change together.
void ContainerImpl::Set(const Tag& tag, const version_t& version) {
  auto array = std::make_shared<ArrayValue>(2);
  array->slots[0].emplace<unsigned short>(version.first);
  array->slots[1].emplace<unsigned short>(version.second);
  node_->InsertValue(tag.Id(), std::move(array));
}

// Every versioned structure reads this first: straight from the node, without
// an array handle.
void ContainerImpl::Get(const Tag& tag, version_t& version) const {
  // The shared pointer returned by GetNode is gone after this statement; the reference stays valid
  // because the tree still owns the array.
  const ArrayValue& array = *GetNode<ArrayValue>(tag);
  unsigned short numbers[2] = {0, 0};
  // An array that is too short is reported by the missing index: one slot only gives NotFound for
  // index 1. Slots past the second are ignored, and `version` is assigned only once both numbers
  // were read.
  for (unsigned i = 0; i < 2; ++i) {
    if (i >= array.slots.size() || array.slots[i].index() == 0)
      throw ArrayElementAccessError(i, ArrayElementAccessError::NotFound, __FILE__, __LINE__);
    const auto* number = std::get_if<unsigned short>(&array.slots[i]);
    if (!number)
      throw ArrayElementAccessError(i, ArrayElementAccessError::InvalidType, __FILE__, __LINE__);
    numbers[i] = *number;
  }
  version = version_t(numbers[0], numbers[1]);
}

// The stored type has to match exactly: an int entry asked for as long long gives InvalidType, not
// a conversion. `out` is assigned last, so a throw leaves it alone.
template <class T>
void ContainerImpl::GetTyped(const Tag& tag, T& out) const {
  const Value* value = node_->FindValue(tag.Id());
  if (!value)
    throw ContainerElementAccessError(tag, ContainerElementAccessError::NotFound, __FILE__,
                                      __LINE__);
  const T* typed = std::get_if<T>(value);
  if (!typed)
    throw ContainerElementAccessError(tag, ContainerElementAccessError::InvalidType, __FILE__,
                                      __LINE__);
  out = *typed;
}

// Copies the shared pointer, not the node, so the caller works on the very node held in the tree.
// A missing tag or another type throws from GetTyped.
template <class T>
std::shared_ptr<T> ContainerImpl::GetNode(const Tag& tag) const {
  std::shared_ptr<T> node;
  GetTyped(tag, node);
  return node;
}

// Naming the alternative with in_place_type stores the value under exactly T, so neither an
// implicit conversion nor overload resolution can change its type id.
#define FABRIC_SERIALIZATION_DEFINE(T)                                      \
  void ContainerImpl::Set(const Tag& tag, const T& value) {                 \
    node_->InsertValue(tag.Id(), Value(std::in_place_type<T>, value));      \
  }                                                                         \
  void ContainerImpl::Get(const Tag& tag, T& value) const { GetTyped(tag, value); }
FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_SERIALIZATION_DEFINE)
#undef FABRIC_SERIALIZATION_DEFINE

ArrayPtr ContainerImpl::CreateArray(const Tag& tag, unsigned count) {
  auto node = std::make_shared<ArrayValue>(count);
  // The tree gets a copy of the pointer and the handle takes the original in the next line; moving
  // it here would leave the handle empty. If the tag is set again later, this handle keeps the old
  // node, and writes through it no longer reach the tree.
  node_->InsertValue(tag.Id(), node);
  return std::make_shared<ArrayImpl>(std::move(node));
}

ConstArrayPtr ContainerImpl::GetArray(const Tag& tag) const {
  return std::make_shared<ArrayImpl>(GetNode<ArrayValue>(tag));
}

ArrayPtr ContainerImpl::GetArray(const Tag& tag) {
  return std::make_shared<ArrayImpl>(GetNode<ArrayValue>(tag));
}

ContainerPtr ContainerImpl::CreateContainer(const Tag& tag) {
  auto node = std::make_shared<ContainerValue>();
  node_->InsertValue(tag.Id(), node);
  return std::make_shared<ContainerImpl>(std::move(node));
}

ConstContainerPtr ContainerImpl::GetContainer(const Tag& tag) const {
  return std::make_shared<ContainerImpl>(GetNode<ContainerValue>(tag));
}

ContainerPtr ContainerImpl::GetContainer(const Tag& tag) {
  return std::make_shared<ContainerImpl>(GetNode<ContainerValue>(tag));
}

// Walks the whole tree on each call. It does not report unfilled slots, so the figure matches the
// output of GetBinary only for a complete tree.
std::size_t ContainerImpl::GetBinarySize() const {
  detail::SizeCounter counter;
  counter.Container(*node_);
  return counter.total;
}

// Entries go out in ascending tag order because the nodes are kept sorted, so the order of the Set
// calls does not show in the bytes. When the tree is incomplete, `out` is left untouched.
bool ContainerImpl::GetBinary(std::vector<unsigned char>& out, bool append) const {
  detail::SizeCounter counter;
  counter.Container(*node_);
  // Every slot of every array must have been filled; an incomplete tree has
  // no byte form.
  if (!counter.complete) return false;
  // Appending keeps what the caller already has in `out` and reserves room for both parts.
  // Otherwise a separate buffer is filled and swapped in, which replaces the old contents.
  if (append) {
    out.reserve(out.size() + counter.total);
    detail::BinaryWriter(out).Container(*node_);
  } else {
    std::vector<unsigned char> stream;
    stream.reserve(counter.total);
    detail::BinaryWriter(stream).Container(*node_);
    out.swap(stream);
  }
  return true;
}

// ---- ArrayImpl -------------------------------------------------------------

ArrayImpl::ArrayImpl(std::shared_ptr<ArrayValue> node) : node_(std::move(node)) {}

// Counts unfilled slots too, so an index below Size() can still give NotFound on Get.
unsigned ArrayImpl::Size() const { return static_cast<unsigned>(node_->slots.size()); }

void ArrayImpl::CheckIndex(unsigned index) const {
  if (index >= node_->slots.size())
    throw ArrayElementAccessError(index, ArrayElementAccessError::NotFound, __FILE__, __LINE__);
}

// An index past the end and a slot that was never filled are both reported as NotFound;
// InvalidType means the slot holds a value of another type.
template <class T>
void ArrayImpl::GetTyped(unsigned index, T& out) const {
  if (index >= node_->slots.size() || node_->slots[index].index() == 0)
    throw ArrayElementAccessError(index, ArrayElementAccessError::NotFound, __FILE__, __LINE__);
  const T* typed = std::get_if<T>(&node_->slots[index]);
  if (!typed)
    throw ArrayElementAccessError(index, ArrayElementAccessError::InvalidType, __FILE__,
                                  __LINE__);
  out = *typed;
}

template <class T>
std::shared_ptr<T> ArrayImpl::GetNode(unsigned index) const {
  std::shared_ptr<T> node;
  GetTyped(index, node);
  return node;
}

// The index is checked before the slot is touched. The assignment replaces the whole variant, so a
// slot may be set again with another type.
#define FABRIC_SERIALIZATION_DEFINE(T)                                  \
  void ArrayImpl::Set(unsigned index, const T& value) {                 \
    CheckIndex(index);                                                  \
    node_->slots[index] = Value(std::in_place_type<T>, value);          \
  }                                                                     \
  void ArrayImpl::Get(unsigned index, T& value) const { GetTyped(index, value); }
FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_SERIALIZATION_DEFINE)
#undef FABRIC_SERIALIZATION_DEFINE

ArrayPtr ArrayImpl::CreateArray(unsigned index, unsigned count) {
  // Checked before the node is made, so a bad index throws with the array unchanged.
  CheckIndex(index);
  auto node = std::make_shared<ArrayValue>(count);
  // Counts as filling the slot, even if the new array has no slots itself. Its own slots still
  // have to be filled before GetBinary succeeds.
  node_->slots[index] = node;
  return std::make_shared<ArrayImpl>(std::move(node));
}

ConstArrayPtr ArrayImpl::GetArray(unsigned index) const {
  return std::make_shared<ArrayImpl>(GetNode<ArrayValue>(index));
}

ArrayPtr ArrayImpl::GetArray(unsigned index) {
  return std::make_shared<ArrayImpl>(GetNode<ArrayValue>(index));
}

ContainerPtr ArrayImpl::CreateContainer(unsigned index) {
  CheckIndex(index);
  auto node = std::make_shared<ContainerValue>();
  // An empty container is complete as it stands, so this slot no longer holds up GetBinary even if
  // nothing is ever set in it.
  node_->slots[index] = node;
  return std::make_shared<ContainerImpl>(std::move(node));
}

ConstContainerPtr ArrayImpl::GetContainer(unsigned index) const {
  return std::make_shared<ContainerImpl>(GetNode<ContainerValue>(index));
}

// Unlike the const overload, this one hands out a writable handle; both refer to the same node.
ContainerPtr ArrayImpl::GetContainer(unsigned index) {
  return std::make_shared<ContainerImpl>(GetNode<ContainerValue>(index));
}

}  // namespace fabric::Serialization::StlDTree
