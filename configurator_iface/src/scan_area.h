// What scan areas and exclusions of both families share: whether the element
// is used, where it lies, the name masks of the objects it covers there and
// a free description of at most 4096 characters. Every element is version
// 1.0; in settings files its area path is the one "Path" value of
// settings/pondix/tag_filter_areapath.h.
//
//   field           OAS area  OAS excl.  ODS area  ODS excl.  absent on read
//   UseScanArea         1         1          1         1       fails
//   AreaPath            2         2          2         2       fails
//   AreaMask            3         3          3         3       fails
//   UseAccessUser       4         4          -         -       fails
//   AccessUser          5         5          -         -       fails
//   AreaDesc            6         6          4         4       empty, limit 4096
//   ScanSettings        7         -          5         -       fails
#pragma once

#include <string>
#include <vector>

#include "Loom/settings/limited_string.h"

namespace Vigil::Settings {

inline constexpr unsigned int kAreaDescMax = 4096;

using AreaDescription = Loom::Settings::LimitedString<wchar_t>;

// The absent-value of AreaDesc: empty, limit 4096.
struct EmptyAreaDesc {
  void operator()(AreaDescription& description) const {
    description = AreaDescription(kAreaDescMax, L"");
  }
};

template <class AreaPathT>
struct AreaFields {
  bool UseScanArea = true;
  AreaPathT AreaPath;
  std::vector<std::wstring> AreaMask;
  AreaDescription AreaDesc{kAreaDescMax, L""};

  AreaFields() = default;
  explicit AreaFields(const AreaPathT& path) : AreaPath(path) {}
  // The description is taken whole, with its own limit.
  AreaFields(const AreaPathT& path, const AreaDescription& description)
      : AreaPath(path), AreaDesc(description) {}
  AreaFields(const AreaPathT& path, const std::vector<std::wstring>& masks,
             const AreaDescription& description)
      : AreaPath(path), AreaMask(masks), AreaDesc(description) {}
};

}  // namespace Vigil::Settings
