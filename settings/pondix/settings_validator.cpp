/*
 * Tests an area path by construction: a finished object means the path is valid, and the first
 * broken rule throws. The text form fills in absent parts, turns the names into enumeration values
 * and hands them to the structured form. That one checks the numbers, then how kind, name and path
 * combine, and last how the path begins.
 */
#include "settings/pondix/settings_validator.h"

#include <boost/format.hpp>

namespace Vigil::Settings {

namespace {

using Validator = SettingsValidator<BasicAreaPath<OasFamily>>;

const char* TypeName(int fs_type) { return FSType::GetTypeName(static_cast<FSType::Type>(fs_type)); }
const char* NameName(int fs_name) { return FSName::GetTypeName(static_cast<FSName::Type>(fs_name)); }

[[noreturn]] void ThrowNameNotAllowed(int fs_name, int fs_type) {
  CF_THROW(ValidationError, std::string("'FSName' cannot be '") + NameName(fs_name) +
                                "' in case 'FSType' is '" + TypeName(fs_type) + "'");
}

[[noreturn]] void ThrowInvalidValue(const char* field, const std::string& part) {
  CF_THROW(ValidationError, (boost::format("'%s' has invalid value: '%s'") % field % part).str());
}

// Both ends count, and every number between them is taken for a member, so the callers rely on
// enumerations without gaps.
bool InTable(int number, int first, int last) { return number >= first && number <= last; }

}  // namespace

void Validator::FSTypeValidate(const FSType& fs_type) {
  const int number = fs_type.GetValue();
  if (!InTable(number, FSType::Local, FSType::AllShared))
    CF_THROW(CommonFiles::Exception,
             std::string("BUG: '") + "FSType" + "' has UNKNOWN enum value: " +
                 std::to_string(number));
}

void Validator::FSNameValidate(const FSName& fs_name) {
  const int number = fs_name.GetValue();
  if (!InTable(number, FSName::any, FSName::nfs))
    CF_THROW(CommonFiles::Exception,
             std::string("BUG: '") + "FSName" + "' has UNKNOWN enum value: " +
                 std::to_string(number));
}

void Validator::PathValidate(int fs_type, int fs_name, const std::wstring& path) {
  // Whether a path may be missing depends on the kind and is settled in the constructor. Returning
  // here also ensures that path[0] below is a real character.
  if (path.empty()) return;
  if (fs_type == FSType::Shared && fs_name == FSName::smb) return;
  if (path[0] != L'/') CF_THROW(ValidationError, "'Path' should begin with '/' (slash)");
}

Validator::SettingsValidator(const AreaPath& path) {
  // Both number checks must come first: the switch takes any kind it does not list for Mounted or
  // Shared, and the messages turn the numbers into names.
  FSTypeValidate(path.FSType.Get());
  FSNameValidate(path.FSName.Get());
  const int fs_type = path.FSType.Get().GetValue();
  const int fs_name = path.FSName.Get().GetValue();
  switch (fs_type) {
    case FSType::AllRemotelyMounted:
    case FSType::AllShared:
      // The path is tested before the name here, so a value that breaks both rules reports the
      // path; for Local it is the other way round.
      if (!path.Path.empty())
        CF_THROW(ValidationError, std::string("'Path' should not be set when 'FSType' is '") +
                                      TypeName(fs_type) + "'");
      if (fs_name != FSName::any) ThrowNameNotAllowed(fs_name, fs_type);
      break;
    case FSType::Local:
      if (fs_name != FSName::any) ThrowNameNotAllowed(fs_name, fs_type);
      if (path.Path.empty())
        CF_THROW(ValidationError, std::string("'Path' cannot be empty in case 'FSType' is '") +
                                      "Local" + "'");
      break;
    default:  // Mounted, Shared
      if (fs_name == FSName::any) ThrowNameNotAllowed(fs_name, fs_type);
      break;
  }
  PathValidate(fs_type, fs_name, path.Path);
}

Validator::SettingsValidator(std::string& fs_type, std::string& fs_name,
                             const std::wstring& path) {
  // Presence is noted before the default is written, because afterwards an absent type and an
  // explicit Local look alike, and only the explicit one is refused.
  const bool type_present = !fs_type.empty();
  if (!type_present) fs_type = FSType::GetTypeName(FSType::Local);
  const bool name_present = !fs_name.empty();
  if (!name_present) fs_name = FSName::GetTypeName(FSName::any);

  FSType::Type type = FSType::Local;
  try {
    type = FSType::GetTypeValue(fs_type);
  } catch (const CommonFiles::Util::StringToItemEnumError&) {
    ThrowInvalidValue("FSType", fs_type);
  }
  if (type_present && type == FSType::Local) ThrowInvalidValue("FSType", fs_type);

  FSName::Type name = FSName::any;
  try {
    name = FSName::GetTypeValue(fs_name);
  } catch (const CommonFiles::Util::StringToItemEnumError&) {
    ThrowInvalidValue("FSName", fs_name);
  }
  // Refuses even an explicit "any". An absent type counts as Local, so the name "nfs" without a
  // type ends here.
  if (name_present && type == FSType::Local) ThrowInvalidValue("FSName", fs_name);

  // Building the object is the whole test. An absent type with an empty path passes everything
  // above and throws here.
  const Validator structured{AreaPath(type, name, path)};
}

}  // namespace Vigil::Settings
