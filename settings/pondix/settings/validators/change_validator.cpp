/*
 * Compares the read-only product settings field by field and records a finding for each one that
 * differs.
 */
#include "settings/pondix/settings/validators/change_validator.h"

#include <memory>

#include "configurator_iface/src/product_settings.h"

namespace Vigil {
namespace Validation {

void ChangeValidator<ConfiguratorIface::Settings::ProductSettings>::Validate(
    const ConfiguratorIface::Settings::ProductSettings& current,
    const ConfiguratorIface::Settings::ProductSettings& changed) {
  using Settings = ConfiguratorIface::Settings::ProductSettings;
  // The row order is the order of the findings. ValidateChange throws the first one, so moving a
  // row changes which property gets reported.
  static constexpr struct {
    std::wstring Settings::*field;
    const char* name;
  } kReadOnly[] = {
      {&Settings::StartWithUser, "StartWithUser"},
      {&Settings::StartWithGroup, "StartWithGroup"},
      {&Settings::UpdateFolder, "UpdateFolder"},
      {&Settings::AVBasesFolderName, "AVBasesFolderName"},
      {&Settings::AVBasesBackupFolderName, "AVBasesBackupFolderName"},
  };
  // Findings are appended to context_, which is not cleared here, so a second call on the same
  // validator adds to the first result.
  for (const auto& p : kReadOnly)
    if (current.*p.field != changed.*p.field)
      context_.AddError(std::make_shared<TryModifyReadOnlyProperty>(p.name));
}

}  // namespace Validation
}  // namespace Vigil
