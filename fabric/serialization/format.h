// Constants of the serialization framework shared by every back end.
//
// The binary form (binary_container.h) is self-describing: every value carries
// a 4-byte big-endian type identifier, every container entry a 4-byte tag.
#pragma once

#include <cstdint>

namespace fabric::Serialization {

// Tag of the version entry every versioned structure writes first.
inline constexpr std::uint32_t kVersionTagId = 0xFF00;
inline constexpr const wchar_t* kVersionTagName = L"__VersionInfo";

// Deepest nesting of arrays and containers the binary reader accepts, and of
// sections the INI reader accepts; trees are built, written and freed level by
// level, so a hostile peer or file must not choose the depth.
inline constexpr unsigned kMaxNestingDepth = 100;

}  // namespace fabric::Serialization
