#include "Loom/protocol/payload.h"

#include <limits>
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

ConstContainerPtr create_container(const unsigned char* first, const unsigned char* last) {
  if (!first || last <= first) return nullptr;
  const auto size = static_cast<std::size_t>(last - first);
  if (size > std::numeric_limits<unsigned>::max()) return nullptr;
  if (!fabric::Serialization::StlDTree::detail::ValidStream(first, size)) return nullptr;
  return std::make_shared<PayloadContainer>(first, size);
}

PayloadContainer::PayloadContainer(const unsigned char* data, std::size_t size)
    : stream_(data, data + size), has_stream_(true) {}

void PayloadContainer::Adopt(std::vector<unsigned char>&& stream) {
  CommonFiles::MutexLock guard(mutex_);
  stream_ = std::move(stream);
  has_stream_ = true;
  canonical_ = true;
  tree_.reset();
}

const ContainerPtr& PayloadContainer::Tree() const {
  CommonFiles::MutexLock guard(mutex_);
  if (!tree_) {
    ConstContainerPtr parsed;
    if (has_stream_)
      parsed = fabric::Serialization::StlDTree::CreateContainer(
          stream_.data(), static_cast<unsigned>(stream_.size()));
    // The tree is this container's own: nobody else holds it as const.
    tree_ = parsed ? std::const_pointer_cast<fabric::Serialization::Container>(parsed)
                   : fabric::Serialization::StlDTree::CreateContainer();
  }
  return tree_;
}

const ContainerPtr& PayloadContainer::WritableTree() {
  Tree();
  written_ = true;
  has_stream_ = false;
  std::vector<unsigned char>().swap(stream_);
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
    WritableTree()->Set(tag, value);                                                    \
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
    if (append) {
      out.insert(out.end(), stream_.begin(), stream_.end());
    } else {
      out = stream_;
    }
    return true;
  }
  return Tree()->GetBinary(out, append);
}

}  // namespace protocol
}  // namespace Loom
