// The rules an area path obeys in settings files, and the error of the
// settings-file form.
#pragma once

#include <string>
#include <vector>

#include "common_files/exception.h"
#include "settings/pondix/area_path.h"

namespace Vigil::Settings {

// A settings file holds a value its form does not allow. what() is the bare
// message, as the control tool shows it.
class ValidationError : public CommonFiles::Exception {
 public:
  ValidationError(const std::string& message, const char* function, const char* file, int line,
                  const std::vector<void*>& backtrace)
      : CommonFiles::Exception(message, function, file, line, backtrace) {}
  ValidationError(const char* message, const char* function, const char* file, int line,
                  const std::vector<void*>& backtrace)
      : CommonFiles::Exception(message, function, file, line, backtrace) {}
  ~ValidationError() override = default;

  const char* what() const noexcept override { return Description(); }
};

template <class T>
class SettingsValidator;

// The area-path rules. Constructing the validator is the test: it returns
// normally for a valid path and throws otherwise, changing nothing.
template <>
class SettingsValidator<BasicAreaPath<OasFamily>> {
 public:
  using AreaPath = BasicAreaPath<OasFamily>;

  // Checks a structured area path, first failing rule first:
  //  - a kind number outside its table: CommonFiles::Exception
  //    "BUG: 'FSType' has UNKNOWN enum value: <n>" (or 'FSName');
  //  - the name of network file system the kind allows, then whether a path
  //    may or must be given: ValidationError "'FSName' cannot be '<name>' in
  //    case 'FSType' is '<type>'", "'Path' should not be set when 'FSType' is
  //    '<type>'", "'Path' cannot be empty in case 'FSType' is 'Local'";
  //  - a path that does not begin with '/' (any text is allowed for Shared
  //    smb): ValidationError "'Path' should begin with '/' (slash)".
  explicit SettingsValidator(const AreaPath& path);

  // Checks the text parts of a folded "Path" value. An empty part is absent
  // and becomes "Local" or "any"; on success both strings hold the names to
  // use. A part that names no member, an explicit "Local", or a name part
  // given with a Local type: ValidationError "'FSType' has invalid value:
  // '<part>'" (or 'FSName'). Then the structured rules above.
  SettingsValidator(std::string& fs_type, std::string& fs_name, const std::wstring& path);

  static void FSTypeValidate(const FSType& fs_type);
  static void FSNameValidate(const FSName& fs_name);
  static void PathValidate(int fs_type, int fs_name, const std::wstring& path);
};

}  // namespace Vigil::Settings
