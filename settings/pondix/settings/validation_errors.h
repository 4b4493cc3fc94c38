// Findings of the settings validators: the abstract base of every finding.
// The validators and the finding classes themselves come with the
// validation rules.
#pragma once

#include <exception>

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

}  // namespace Validation
}  // namespace Vigil
