// A wide string with a maximum length in characters. The maximum belongs to
// the owning structure, which sets it in its constructor; it travels with
// copies but is never serialized and never compared. Serializers store the
// bare text and read it back through the checked assignment, so a stored text
// longer than the receiving object's maximum is refused.
//
// A secret (a password) is declared masked: its length error quotes "***" in
// place of the text, so the secret never reaches a message, a log or a trace.
// Masking belongs to the object like its maximum: set by the owner's
// constructor, copied with it, never serialized or compared.
#pragma once

#include <string>
#include <type_traits>

#include "common_files/exception.h"

namespace Loom::Settings {

enum class TextDisclosure { Shown, Masked };

namespace detail {
// "String is too long: '<text>'. Max. allowed size is <maximum>.", the text
// cut so that the message up to the cut holds kTooLongMessageCut bytes; a
// masked text is quoted as "***".
std::string TooLongMessage(const std::wstring& text, unsigned int maximum,
                           TextDisclosure disclosure = TextDisclosure::Shown);
}  // namespace detail

template <class Ch>
  requires std::is_same_v<Ch, wchar_t>
class LimitedString {
 public:
  using value_type = std::basic_string<Ch>;

  // Empty, maximum 0.
  LimitedString() = default;
  // Throws as CheckStringSize when `value` is longer than `maximum`.
  LimitedString(unsigned int maximum, const value_type& value,
                TextDisclosure disclosure = TextDisclosure::Shown)
      : value_(value), max_(maximum), disclosure_(disclosure) {
    CheckStringSize(value_, max_, disclosure_);
  }

  // Keeps the maximum; a text that is too long throws and leaves the old text.
  LimitedString& operator=(const value_type& value) {
    CheckStringSize(value, max_, disclosure_);
    value_ = value;
    return *this;
  }

  const value_type& GetValue() const { return value_; }
  unsigned int GetMaxSize() const { return max_; }
  bool IsMasked() const { return disclosure_ == TextDisclosure::Masked; }

  // Throws CommonFiles::Exception with the message of detail::TooLongMessage
  // when `value` holds more than `maximum` characters.
  static void CheckStringSize(const value_type& value, unsigned int maximum,
                              TextDisclosure disclosure = TextDisclosure::Shown) {
    if (value.size() > maximum)
      CF_THROW(CommonFiles::Exception, detail::TooLongMessage(value, maximum, disclosure));
  }

  // Texts only.
  friend bool operator==(const LimitedString& a, const LimitedString& b) {
    return a.value_ == b.value_;
  }

 private:
  value_type value_;
  unsigned int max_ = 0;
  TextDisclosure disclosure_ = TextDisclosure::Shown;
};

}  // namespace Loom::Settings
