// The settings-file form of an area path: its three fields folded into one
// wide text value "Path" (tag 1).
//
//   Local, any, /home                /home          a path alone is Local
//   AllRemotelyMounted, any, ""      AllRemotelyMounted
//   AllShared, any, ""               AllShared
//   Mounted, nfs, /mnt/data          Mounted:nfs:/mnt/data
//   Shared, smb, public              Shared:smb:public
//   Mounted, smb, ""                 Mounted:smb:
//
// Reading: a value that begins with '/' is all path; otherwise the text
// before the first ':' is the kind, the text up to the second ':' the network
// file-system name and the rest the path (which may hold ':' itself). Kinds
// and names are read in any case and written in the tables' spelling;
// nothing is trimmed. Both directions apply the area-path rules
// (settings_validator.h).
#pragma once

#include <optional>
#include <string>

#include "settings/pondix/tag_filter.h"

namespace Vigil::Settings {

class AreaPathFilter : public TagFilter {
 public:
  // First tag (1, "Path"), last tag (3, "FSName").
  AreaPathFilter();

  // An area path's field list "Path", "FSType", "FSName" (with other names
  // around it) becomes "Path": the run's names give way to the folded
  // entry's. True only when the whole run was found.
  bool Translate(const names_type& names, names_type& translated) const override;
  // Takes the path, the kind's name and the network name (narrow) from the
  // storage, checks them and writes the folded value. Throws
  // CommonFiles::Exception "BUG: Unexpected storage size" unless the storage
  // holds exactly three values, and ValidationError for a path that breaks
  // the rules.
  void Save(AnyStorage& values, fabric::Serialization::Container& container) const override;
  // Reads the folded value, checks its parts and appends the path, the kind
  // and the network name. Throws the container's access error when there is
  // no value, ValidationError for parts that break the rules.
  void Load(AnyStorage& values, const fabric::Serialization::Container& container) const override;

  static wchar_t Separator() { return L':'; }
  static wchar_t SeparatorPath() { return L'/'; }
  static unsigned TagsNumber() { return 3; }
  // The tag of the folded value, (1, "Path").
  static const fabric::Serialization::Tag& Id();

  // The position of the second ':' of `value` (none when the first ':' is
  // missing or last).
  static std::optional<std::size_t> GetLocationSecondSeparator(const std::wstring& value);
  // [begin, end) of `value`; empty when either is none or begin >= end.
  static std::wstring GetString(const std::wstring& value, std::optional<std::size_t> begin,
                                std::optional<std::size_t> end);
  static std::wstring GetPathString(const std::wstring& value);
  static std::wstring GetFSTypeString(const std::wstring& value);
  static std::wstring GetFSNameString(const std::wstring& value);
};

}  // namespace Vigil::Settings
