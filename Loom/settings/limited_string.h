// A wide string with a maximum length in characters. The maximum belongs to
// the owning structure, which sets it in its constructor; it travels with
// copies but is never serialized and never compared. Serializers store the
// bare text and read it back through the checked assignment, so a stored text
// longer than the receiving object's maximum is refused.
#pragma once

#include <string>
#include <type_traits>

#include "common_files/exception.h"

namespace Loom::Settings {

namespace detail {
// "String is too long: '<text>'. Max. allowed size is <maximum>.", the text
// cut so that the message up to the cut holds kTooLongMessageCut bytes.
std::string TooLongMessage(const std::wstring& text, unsigned int maximum);
}  // namespace detail

template <class Ch>
  requires std::is_same_v<Ch, wchar_t>
class LimitedString {
 public:
  using value_type = std::basic_string<Ch>;

  // Empty, maximum 0.
  LimitedString() = default;
  // Throws as CheckStringSize when `value` is longer than `maximum`.
  LimitedString(unsigned int maximum, const value_type& value) : value_(value), max_(maximum) {
    CheckStringSize(value_, max_);
  }

  // Keeps the maximum; a text that is too long throws and leaves the old text.
  LimitedString& operator=(const value_type& value) {
    CheckStringSize(value, max_);
    value_ = value;
    return *this;
  }

  const value_type& GetValue() const { return value_; }
  unsigned int GetMaxSize() const { return max_; }

  // Throws CommonFiles::Exception with the message of detail::TooLongMessage
  // when `value` holds more than `maximum` characters.
  static void CheckStringSize(const value_type& value, unsigned int maximum) {
    if (value.size() > maximum)
      CF_THROW(CommonFiles::Exception, detail::TooLongMessage(value, maximum));
  }

  // Texts only.
  friend bool operator==(const LimitedString& a, const LimitedString& b) {
    return a.value_ == b.value_;
  }

 private:
  value_type value_;
  unsigned int max_ = 0;
};

}  // namespace Loom::Settings
