// Findings of the settings validators. A validator collects them in a
// ValidationContext, as errors or as warnings (the same classes serve both);
// the settings reading prints each finding's what(), the change check throws
// the first one.
//
// Messages are formatted on the first what() and kept in the finding, so a
// finding must not be read from two threads at once. Indexes are stored from 0
// and printed from 1.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Loom/settings/framework_enums.h"

namespace Vigil {
namespace Validation {

class ValidationError : public virtual std::exception {
 public:
  ~ValidationError() override = default;

  // The finding's text; WhatMsg() when the text cannot be made. Never throws.
  const char* what() const noexcept override {
    try {
      return WhatImpl();
    } catch (...) {
      return WhatMsg();
    }
  }

  // The text of the finding; valid as long as the object lives.
  virtual const char* WhatImpl() const = 0;

  const char* WhatMsg() const { return "Settings validation error"; }

 protected:
  ValidationError() = default;
  ValidationError(const ValidationError&) = default;
};

using ValidationErrorPtr = std::shared_ptr<ValidationError>;

// The findings of one validation run, in the order they were added.
class ValidationContext {
 public:
  using Findings = std::vector<ValidationErrorPtr>;

  void AddError(ValidationErrorPtr error) { errors_.push_back(std::move(error)); }
  void AddWarning(ValidationErrorPtr warning) { warnings_.push_back(std::move(warning)); }
  const Findings& GetErrors() const { return errors_; }
  const Findings& GetWarnings() const { return warnings_; }

 private:
  Findings errors_;
  Findings warnings_;
};

// A finding with a fixed text.
#define VIGIL_CONSTANT_FINDING(Name, Base, Text)              \
  class Name : public Base {                                  \
   public:                                                    \
    Name() = default;                                         \
    Name(const Name&) = default;                              \
    ~Name() override = default;                               \
    const char* WhatImpl() const override { return Text; }    \
  };

VIGIL_CONSTANT_FINDING(ScanAreaAbsent, ValidationError,
                       "Incorrect settings, there must be at least one ScanScope section")
VIGIL_CONSTANT_FINDING(ScheduleError, ValidationError, "Schedule validation error")
VIGIL_CONSTANT_FINDING(UpdateScheduleError, ScheduleError, "Update schedule validation error")
VIGIL_CONSTANT_FINDING(InvalidBaseReloadUpdateSchedule, UpdateScheduleError,
                       "Incorrect schedule: Update start rule must not be of Base Reload type")
VIGIL_CONSTANT_FINDING(InvalidSuspendRulesUpdateSchedule, UpdateScheduleError,
                       "Incorrect schedule, Update suspend rules must be empty")
VIGIL_CONSTANT_FINDING(InvalidOasSchedule, ScheduleError,
                       "Incorrect schedule: OAS start rule could be of PS or Manual type only")
VIGIL_CONSTANT_FINDING(InvalidRotateMoveFolder, ValidationError,
                       "Incorrect settings, pathes of RotateMoveFolder and EventStorageFolder "
                       "settings have to be on the same device.")
VIGIL_CONSTANT_FINDING(InvalidNotifierSender, ValidationError,
                       "Incorrect settings, CommonSmtpSettings:Sender is empty")

#undef VIGIL_CONSTANT_FINDING

// A formatted message, made by the first successful WhatImpl and kept.
class SchedulePropertyUnset : public ScheduleError {
 public:
  explicit SchedulePropertyUnset(std::string property) : property_(std::move(property)) {}
  ~SchedulePropertyUnset() override = default;
  const std::string& PropName() const { return property_; }
  const char* WhatImpl() const override;

 private:
  std::string property_;
  mutable std::string message_;
};

class InvalidScheduleTime : public ScheduleError {
 public:
  enum ErrorReason : int {
    InvalidYear = 0,
    DayOutOfRange = 1,
    InvalidDate = 2,
    InvalidDayOfMonth = 3,
    InvalidDayOfWeek = 4,
    InvalidExecutionPeriod = 5,
  };
  explicit InvalidScheduleTime(ErrorReason reason) : reason_(reason) {}
  ~InvalidScheduleTime() override = default;
  // "Unknown" for a value outside the list.
  const char* ErrorReasonStr() const;
  const char* WhatImpl() const override;

 private:
  ErrorReason reason_;
  mutable std::string message_;
};

class InvalidNotifierRecipients : public ValidationError {
 public:
  explicit InvalidNotifierRecipients(unsigned index) : index_(index) {}
  ~InvalidNotifierRecipients() override = default;
  const char* WhatImpl() const override;

 private:
  unsigned index_;
  mutable std::string message_;
};

class TryModifyReadOnlyProperty : public ValidationError {
 public:
  explicit TryModifyReadOnlyProperty(std::string property) : property_(std::move(property)) {}
  ~TryModifyReadOnlyProperty() override = default;
  const char* WhatImpl() const override;

 private:
  std::string property_;
  mutable std::string message_;
};

// `found` says what the check found when the path is there but does not
// pass (a symbolic link not followed, not a directory, no access); it is
// added to the message in parentheses. Empty when the path is simply absent.
class InvalidPath : public ValidationError {
 public:
  InvalidPath(std::string field, std::string path, std::string found = std::string())
      : field_(std::move(field)), path_(std::move(path)), found_(std::move(found)) {}
  ~InvalidPath() override = default;
  const std::string& Field() const { return field_; }
  const std::string& Path() const { return path_; }
  const std::string& Found() const { return found_; }
  const char* WhatImpl() const override;

 private:
  std::string field_;
  std::string path_;
  std::string found_;
  mutable std::string message_;
};

class InvalidGroupName : public ValidationError {
 public:
  explicit InvalidGroupName(std::string name) : name_(std::move(name)) {}
  ~InvalidGroupName() override = default;
  const char* WhatImpl() const override;

 private:
  std::string name_;
  mutable std::string message_;
};

class InvalidUserName : public ValidationError {
 public:
  explicit InvalidUserName(std::string name) : name_(std::move(name)) {}
  ~InvalidUserName() override = default;
  const char* WhatImpl() const override;

 private:
  std::string name_;
  mutable std::string message_;
};

// The section name of an area type: "ScanScope" for 0, "ExcludedFromScanScope"
// for every other value.
const char* AreaSectionName(int type);

class ScanScopeInvalidMask : public ValidationError {
 public:
  class Location {
   public:
    enum Type : int { ScanScope = 0, ExcludedFromScanScope = 1 };
    // `property` is a fixed text of static lifetime, kept as the pointer; null
    // is a programming error.
    Location(Type type, unsigned index, const char* property);
    // "<section> #<index + 1>, property <property>".
    std::string Where() const;

   private:
    Type type_;
    unsigned index_;
    const char* property_;
  };

  explicit ScanScopeInvalidMask(const Location& location) : location_(location) {}
  ~ScanScopeInvalidMask() override = default;
  const char* WhatImpl() const override;

 private:
  Location location_;
  mutable std::string message_;
};

// The location of an area finding that names no property.
class AreaLocation {
 public:
  enum Type : int { ScanScope = 0, ExcludedFromScanScope = 1 };
  AreaLocation(Type type, unsigned index) : type_(type), index_(index) {}
  // "<section> #<index + 1>".
  std::string Where() const;

 private:
  Type type_;
  unsigned index_;
};

class InvalidScanAreaPath : public ValidationError {
 public:
  class Location : public AreaLocation {
   public:
    using AreaLocation::AreaLocation;
  };

  // `found`: what the check found when the path is there but cannot be
  // used (as InvalidPath's); the message then says so instead of "doesn't
  // exists".
  InvalidScanAreaPath(const Location& location, std::string path,
                      std::string found = std::string())
      : location_(location), path_(std::move(path)), found_(std::move(found)) {}
  ~InvalidScanAreaPath() override = default;
  const Location& Loc() const { return location_; }
  const std::string& Path() const { return path_; }
  const std::string& Found() const { return found_; }
  const char* WhatImpl() const override;

 private:
  Location location_;
  std::string path_;
  std::string found_;
  mutable std::string message_;
};

class InvalidAreaDesc : public ValidationError {
 public:
  class Location : public AreaLocation {
   public:
    using AreaLocation::AreaLocation;
  };

  explicit InvalidAreaDesc(const Location& location) : location_(location) {}
  ~InvalidAreaDesc() override = default;
  const char* WhatImpl() const override;

 private:
  Location location_;
  mutable std::string message_;
};

// The actions of one pair of a ScanScope area that contradict each other.
class InvalidAction : public ValidationError {
 public:
  class Location {
   public:
    enum Type : int { Infected = 0, Suspicious = 1, ByVerdict = 2 };
    // `verdict` matters only for ByVerdict.
    Location(unsigned index, Type type, Loom::Settings::VerdictType::Type verdict)
        : index_(index), type_(type), verdict_(verdict) {}
    const char* FirstActionPropertyName() const;
    const char* SecondActionPropertyName() const;
    // The verdict's name; throws for a number without one.
    std::string VerdictStr() const;
    // "ScanScope #<index + 1>", with ", verdict <name>" for ByVerdict.
    std::string Where() const;

   private:
    unsigned index_;
    Type type_;
    Loom::Settings::VerdictType::Type verdict_;
  };

  ~InvalidAction() override = default;
  const Location& Loc() const { return location_; }

 protected:
  explicit InvalidAction(const Location& location) : location_(location) {}
  InvalidAction(const InvalidAction&) = default;

 private:
  Location location_;
};

#define VIGIL_ACTION_FINDING(Name)                                    \
  class Name : public InvalidAction {                                 \
   public:                                                            \
    explicit Name(const Location& location) : InvalidAction(location) {} \
    Name(const Name&) = default;                                      \
    ~Name() override = default;                                       \
    const char* WhatImpl() const override;                            \
                                                                      \
   private:                                                           \
    mutable std::string message_;                                     \
  };

VIGIL_ACTION_FINDING(InvalidActionAfterRemove)
VIGIL_ACTION_FINDING(QuarantineAfterRecommended)
VIGIL_ACTION_FINDING(InvalidSecondActionRecommended)
VIGIL_ACTION_FINDING(SecondActionAfterSkip)
VIGIL_ACTION_FINDING(DuplicatingActions)

#undef VIGIL_ACTION_FINDING

class StringTooLong : public ValidationError {
 public:
  StringTooLong(std::string value, unsigned max_size)
      : value_(std::move(value)), max_size_(max_size) {}
  ~StringTooLong() override = default;
  // Values longer than this many bytes are cut in the message.
  static constexpr std::size_t kShownBytes = 100;
  const char* WhatImpl() const override;

 private:
  std::string value_;
  unsigned max_size_;
  mutable std::string message_;
};

class EmptySetting : public ValidationError {
 public:
  explicit EmptySetting(std::string name) : name_(std::move(name)) {}
  ~EmptySetting() override = default;
  const char* WhatImpl() const override;

 private:
  std::string name_;
  mutable std::string message_;
};

class InvalidUrlSetting : public ValidationError {
 public:
  explicit InvalidUrlSetting(std::string setting) : setting_(std::move(setting)) {}
  ~InvalidUrlSetting() override = default;
  const char* WhatImpl() const override;

 private:
  std::string setting_;
  mutable std::string message_;
};

}  // namespace Validation
}  // namespace Vigil
