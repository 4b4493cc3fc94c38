// Payloads of the request protocol: structures written with the wire strategy
// in the binary container's byte form, which follows the message header.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common_files/mutex.h"
#include "fabric/serialization/adapters.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/binary_form.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom {
namespace protocol {

// The wire strategy: every structure carries its version entry and a reader
// refuses another major version; an enumeration held in a wrapper travels as
// its number, and reading it back passes the number through the wrapper's
// range check (an unlisted number throws).
struct ProtocolSerializationStrategy : fabric::Serialization::BasicSerializationStrategy {
  struct WrappedValueAccessor {
    template <class Wrapper, class Adapter>
    static void WriteValue(fabric::Serialization::Container& c,
                           const fabric::Serialization::Tag& tag, const Wrapper& value,
                           const Adapter*) {
      Adapter::Write(c, tag, value.Get().GetValue());
    }
    template <class Wrapper, class Adapter>
    static void ReadValue(const fabric::Serialization::Container& c,
                          const fabric::Serialization::Tag& tag, Wrapper& value,
                          const Adapter*) {
      typename Wrapper::enum_type::Type number{};
      Adapter::Read(c, tag, number);
      value.Set(number);
    }
  };
};

// A payload container: it keeps a declared structure's byte form as written
// (def_serialize into a fresh one, or simple values set in ascending tag
// order) or as received (create_container over bytes), so the usual case, one
// structure in and one out, never builds a tree. Any other use builds the
// binary tree from the bytes on first need and works on it from then on, with
// the tree container's behaviour.
//
// The kept bytes are shared, never copied, with whoever asks for them
// (Share): a sender writes them to its socket while the container may already
// be gone or written to again (a write after sharing goes to new storage).
class PayloadContainer final : public fabric::Serialization::Container {
 public:
  PayloadContainer() = default;
  // `size` bytes at `data` that form a valid stream, copied.
  PayloadContainer(const unsigned char* data, std::size_t size);
  // The same bytes, not copied: `keep` holds the memory they lie in.
  PayloadContainer(std::shared_ptr<const void> keep, const unsigned char* data, std::size_t size);

  // The byte form kept in one piece, or null (once the tree has been written
  // to, or while a shared blob ends it).
  const unsigned char* Stream() const { return has_stream_ && !tail_ ? data_ : nullptr; }
  // The byte form as the tree would write it, in one or two pieces (the
  // second a shared blob's bytes), and what keeps them unchanged.
  struct Pieces {
    const unsigned char* data[2] = {nullptr, nullptr};
    std::size_t size[2] = {0, 0};
    int count = 0;
    std::shared_ptr<const void> keep;
  };
  // False when there is none (a tree, or received bytes that the tree would
  // write otherwise). `self` is this container's owner: a small byte form
  // lies in the container itself, which it then keeps (false when `self`
  // holds another).
  bool Share(Pieces& pieces, const fabric::Serialization::ConstContainerPtr& self) const;
  // The byte form when it lies in the container itself (at most
  // kSmallStream bytes, no shared blob after it), else null: a sender copies
  // so few bytes rather than keeping the container for them.
  static constexpr std::size_t kSmallStream = 64;
  const unsigned char* Small(std::size_t& size) const {
    if (!has_stream_ || data_ != inline_ || tail_) return nullptr;
    size = size_;
    return data_;
  }
  // Sets `tag` to the bytes `blob` holds without copying them: they go out
  // from where they are (Set copies a value once). Set in ascending tag
  // order after simple values, else it is Set.
  void SetShared(const fabric::Serialization::Tag& tag,
                 std::shared_ptr<const std::vector<unsigned char>> blob);
  // True while nothing has been written into this container.
  bool Pristine() const { return !has_stream_ && !written_; }
  // Takes `stream`, the byte form of a structure, as this container's content.
  void Adopt(std::vector<unsigned char>&& stream);

  // The names the back ends' override list uses.
  using Tag = fabric::Serialization::Tag;
  using version_t = fabric::Serialization::version_t;
  using ArrayPtr = fabric::Serialization::ArrayPtr;
  using ConstArrayPtr = fabric::Serialization::ConstArrayPtr;
  using ContainerPtr = fabric::Serialization::ContainerPtr;
  using ConstContainerPtr = fabric::Serialization::ConstContainerPtr;

  using Container::Set;
  FABRIC_SERIALIZATION_CONTAINER_OVERRIDES

 private:
  const fabric::Serialization::ContainerPtr& Tree() const;
  const fabric::Serialization::ContainerPtr& WritableTree();
  // Appends one entry to the kept bytes when they end in a lower tag: false
  // when the value has to go into the tree instead.
  // True while the next entry may go at the end of the kept bytes: no tree,
  // and nothing set yet or only entries of lower tags, each appended.
  bool Appendable(const Tag& tag) const;
  template <class K>
  bool Append(const Tag& tag, const K& value);
  void Keep(std::shared_ptr<const void> keep, const unsigned char* data, std::size_t size);
  // Makes the container in one block with a copy of the bytes behind it.
  friend fabric::Serialization::ConstContainerPtr create_container(
      const unsigned char* first, const unsigned char* last, std::shared_ptr<const void> keep);
  // Room for `entry` more bytes after the kept ones, in storage nobody else
  // reads; a shared blob is copied in first. Starts an empty byte form.
  std::vector<unsigned char>& Room(std::size_t entry);
  // Counts one more entry, under `tag`, at the end of the byte form.
  void Appended(const Tag& tag);
  // Where `entry` more bytes go in the container's own room, or null when
  // they do not fit there (or it was handed out). Starts an empty byte form.
  unsigned char* InlineRoom(std::size_t entry);
  // Counts one more entry of `entry` bytes, under `tag`, in the own room.
  void InlineAppended(const Tag& tag, std::size_t entry);

  // What the kept bytes lie in: a vector this container wrote (owned_, also
  // in keep_) or memory received into (keep_ alone).
  std::shared_ptr<std::vector<unsigned char>> owned_;
  std::shared_ptr<const void> keep_;
  // A shared blob's bytes, which follow data_[0, size_) in the byte form.
  std::shared_ptr<const std::vector<unsigned char>> tail_;
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool has_stream_ = false;
  bool canonical_ = false;   // the bytes are exactly what the tree would write
  bool appending_ = false;   // written by Append only: last_tag_ is the highest tag
  std::uint32_t last_tag_ = 0;
  bool written_ = false;
  // A small byte form this container writes lies here, in the container's
  // block: a result of a few values costs no allocation of its own. Once
  // handed out (Share) the room is written no more: a sender may still be
  // writing it out, and the next entry moves the bytes to new storage.
  unsigned char inline_[kSmallStream];
  mutable std::atomic<bool> inline_shared_{false};
  mutable CommonFiles::Mutex mutex_;  // readers on several threads may build the tree at once
  mutable fabric::Serialization::ContainerPtr tree_ GUARDED_BY(mutex_);
  // tree_ is set: raised under the mutex, read by writers without it.
  mutable std::atomic<bool> has_tree_{false};
};

// A new, empty container for a request or result structure.
inline fabric::Serialization::ContainerPtr create_container() {
  return std::make_shared<PayloadContainer>();
}

// The container in [first, last), or empty when the bytes are not a valid
// stream (an empty range included).
fabric::Serialization::ConstContainerPtr create_container(const unsigned char* first,
                                                          const unsigned char* last);
// The same over bytes that `keep` holds unchanged for as long as it lives:
// they are not copied (a null `keep` copies them).
fabric::Serialization::ConstContainerPtr create_container(const unsigned char* first,
                                                          const unsigned char* last,
                                                          std::shared_ptr<const void> keep);

// Buffers of big kept byte forms are used again instead of freed: fresh
// memory of an answer's size costs a page fault per page, each time. One
// buffer of at least kKeptStreamMin bytes stays with the process until a
// thread has made kKeptStreamDropAfter small byte forms in a row.
inline constexpr std::size_t kKeptStreamMin = 64 * 1024;
inline constexpr int kKeptStreamDropAfter = 16;
// For tests: how many big byte-form buffers have been allocated fresh, and
// how many were taken from the kept one.
struct KeptStreamCounts {
  unsigned long long fresh = 0;
  unsigned long long reused = 0;
};
KeptStreamCounts GetKeptStreamCounts();

template <class T>
void def_serialize(const T& value, const fabric::Serialization::ContainerPtr& container) {
  if constexpr (fabric::Serialization::Described<T>) {
    auto* payload = dynamic_cast<PayloadContainer*>(container.get());
    if (payload && payload->Pristine()) {
      std::vector<unsigned char> stream;
      fabric::Serialization::StlDTree::Encode<ProtocolSerializationStrategy>(value, stream, false);
      payload->Adopt(std::move(stream));
      return;
    }
  }
  fabric::Serialization::Serializer<T>::Serialize(
      value, *container, static_cast<const ProtocolSerializationStrategy*>(nullptr));
}

template <class T, class ContainerP>
void def_deserialize(T& value, const ContainerP& container) {
  if constexpr (fabric::Serialization::Described<T>) {
    const auto* payload = dynamic_cast<const PayloadContainer*>(&*container);
    const unsigned char* stream = payload ? payload->Stream() : nullptr;
    // A kept stream was checked when it was taken: read it without a second pass.
    if (stream) {
      fabric::Serialization::StlDTree::detail::Form<ProtocolSerializationStrategy, T>::ReadBody(
          stream, value);
      return;
    }
  }
  fabric::Serialization::Serializer<T>::Deserialize(
      value, *container, static_cast<const ProtocolSerializationStrategy*>(nullptr));
}

}  // namespace protocol
}  // namespace Loom
