// Where a scan area or an exclusion lies: a file-system kind, the kind of
// network file system, and a path.
//
// Wire form (version 1.0): 1 "Path" wide text, 2 "FSType" i32, 3 "FSName"
// i32; numbers read from the wire must be in the tables. In settings files
// (the ordered file strategy) the three fields stand as one "Path" text
// (tag_filter_areapath.h), and the rules of settings_validator.h apply; the
// wire form applies none.
#pragma once

#include <string>

#include "Loom/settings/enum_value.h"
#include "fabric/serialization/struct_decl.h"

namespace Vigil::Settings {

// What the path names, and what it may hold:
//   Local               a local path; required, begins with '/'; FSName any
//   Mounted, Shared     one network resource of kind smb or nfs; the path may
//                       be empty, else begins with '/' (Shared smb: any text)
//   AllRemotelyMounted, all such resources; no path; FSName any
//   AllShared
struct FSType {
  enum Type : int {
    Local = 1,
    Mounted = 2,
    Shared = 3,
    AllRemotelyMounted = 4,
    AllShared = 5,
  };
  LOOM_ENUMERATION(FSType,
                   {Local, "Local"}, {Mounted, "Mounted"}, {Shared, "Shared"},
                   {AllRemotelyMounted, "AllRemotelyMounted"}, {AllShared, "AllShared"})
};

struct FSName {
  enum Type : int { any = 1, smb = 2, nfs = 3 };
  LOOM_ENUMERATION(FSName, {any, "any"}, {smb, "smb"}, {nfs, "nfs"})
};

// The area path of one scan family (on-access or on-demand): the families'
// area paths are distinct types with the same fields and rules.
template <class Family>
struct BasicAreaPath {
  using FSTypeEnum = ::Vigil::Settings::FSType;
  using FSNameEnum = ::Vigil::Settings::FSName;

  std::wstring Path;
  Loom::Settings::enum_value_wrap<FSTypeEnum> FSType{FSTypeEnum::Local};
  Loom::Settings::enum_value_wrap<FSNameEnum> FSName{FSNameEnum::any};

  // An empty Local path: no file accepts it until it gets a path.
  BasicAreaPath() = default;
  // The kinds pass their table check: an unlisted number throws
  // CommonFiles::Util::ItemToStringEnumError.
  BasicAreaPath(FSTypeEnum::Type fs_type, FSNameEnum::Type fs_name)
      : FSType(fs_type), FSName(fs_name) {}
  BasicAreaPath(FSTypeEnum::Type fs_type, FSNameEnum::Type fs_name, const std::wstring& path)
      : Path(path), FSType(fs_type), FSName(fs_name) {}
  // A Local path.
  explicit BasicAreaPath(const std::wstring& path) : Path(path) {}

  FABRIC_STRUCT(BasicAreaPath, (1, 0),
                FABRIC_FIELD(Path, 1), FABRIC_FIELD(FSType, 2), FABRIC_FIELD(FSName, 3))
};

struct OasFamily;
struct OdsFamily;

}  // namespace Vigil::Settings
