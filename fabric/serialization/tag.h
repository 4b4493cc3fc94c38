// Field addresses and the version pair of the serialization framework.
#pragma once

#include <cstdint>

#include "fabric/serialization/format.h"

namespace fabric::Serialization {

// Addresses one entry of a container: the binary back end keys entries by id,
// the text back ends by name, so callers always give both. The tag does not own
// its name; generated code passes static wide literals.
class Tag {
 public:
  constexpr Tag(std::uint32_t id, const wchar_t* name) : id_(id), name_(name) {}

  constexpr std::uint32_t Id() const { return id_; }
  constexpr const wchar_t* Name() const { return name_; }

 private:
  std::uint32_t id_;
  const wchar_t* name_;
};

inline constexpr Tag kVersionTag{kVersionTagId, kVersionTagName};

// Major then minor. Kept pair-shaped (first, second): <sys/sysmacros.h>
// defines macros named major and minor.
struct version_t {
  constexpr version_t(unsigned short major_number, unsigned short minor_number)
      : first(major_number), second(minor_number) {}

  unsigned short first;
  unsigned short second;
};

}  // namespace fabric::Serialization
