// The change check of the product settings: properties that may be read but
// never changed through the control tool. ValidateChange(current, changed)
// throws the finding about the first read-only property that differs, as its
// own class, and returns when there is none.
#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>

#include "settings/pondix/settings/validation_errors.h"

namespace ConfiguratorIface::Settings {
struct ProductSettings;
}  // namespace ConfiguratorIface::Settings

namespace Vigil {
namespace Validation {

template <class T>
class ChangeValidator;

// One TryModifyReadOnlyProperty per read-only property that differs between
// the current and the changed settings (StartWithUser, StartWithGroup,
// UpdateFolder, AVBasesFolderName, AVBasesBackupFolderName, in this order;
// compared exactly).
template <>
class ChangeValidator<ConfiguratorIface::Settings::ProductSettings> {
 public:
  void Validate(const ConfiguratorIface::Settings::ProductSettings& current,
                const ConfiguratorIface::Settings::ProductSettings& changed);
  const ValidationContext& Context() const { return context_; }

 private:
  ValidationContext context_;
};

// Throws a copy of the finding as its own class.
struct ThrowAcceptor {
  template <class E>
  [[noreturn]] void Accept(const E& error) {
    throw E(error);
  }
};

// Hands `error` to `acceptor.Accept` as the first of the finding classes it is
// an instance of. A finding of any other class (the schedule bases, the
// on-access schedule finding, classes from elsewhere) throws
// std::runtime_error "Unregistred validation error: <type name>".
template <class Acceptor>
void VisitError(const ValidationError& error, Acceptor& acceptor) {
  bool done = false;
  auto as = [&]<class E>(E*) {
    if (done) return;
    if (const E* e = dynamic_cast<const E*>(&error)) {
      done = true;
      acceptor.Accept(*e);
    }
  };
  as(static_cast<ScanAreaAbsent*>(nullptr));
  as(static_cast<SchedulePropertyUnset*>(nullptr));
  as(static_cast<InvalidScheduleTime*>(nullptr));
  as(static_cast<InvalidBaseReloadUpdateSchedule*>(nullptr));
  as(static_cast<InvalidSuspendRulesUpdateSchedule*>(nullptr));
  as(static_cast<DuplicatingActions*>(nullptr));
  as(static_cast<SecondActionAfterSkip*>(nullptr));
  as(static_cast<InvalidActionAfterRemove*>(nullptr));
  as(static_cast<QuarantineAfterRecommended*>(nullptr));
  as(static_cast<InvalidSecondActionRecommended*>(nullptr));
  as(static_cast<InvalidPath*>(nullptr));
  as(static_cast<ScanScopeInvalidMask*>(nullptr));
  as(static_cast<TryModifyReadOnlyProperty*>(nullptr));
  as(static_cast<InvalidUrlSetting*>(nullptr));
  as(static_cast<InvalidRotateMoveFolder*>(nullptr));
  as(static_cast<InvalidNotifierRecipients*>(nullptr));
  as(static_cast<InvalidNotifierSender*>(nullptr));
  as(static_cast<StringTooLong*>(nullptr));
  as(static_cast<EmptySetting*>(nullptr));
  as(static_cast<InvalidAreaDesc*>(nullptr));
  as(static_cast<InvalidScanAreaPath*>(nullptr));
  as(static_cast<InvalidUserName*>(nullptr));
  as(static_cast<InvalidGroupName*>(nullptr));
  if (!done)
    throw std::runtime_error(std::string("Unregistred validation error: ") + typeid(error).name());
}

// Returns when `changed` touches no read-only property of `current`;
// otherwise throws the first finding, as its own class.
template <class T>
void ValidateChange(const T& current, const T& changed) {
  ChangeValidator<T> validator;
  validator.Validate(current, changed);
  const auto& errors = validator.Context().GetErrors();
  if (errors.empty()) return;
  ThrowAcceptor acceptor;
  VisitError(*errors.front(), acceptor);
}

}  // namespace Validation
}  // namespace Vigil
