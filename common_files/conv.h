// Wide <-> narrow text through the process's current locale (LC_CTYPE).
//
// Wide strings hold one 4-byte character per element; narrow strings are the
// locale's multibyte text. The conversion state lives in each call, so these
// may be used from any thread (the locale itself is process-wide).
#pragma once

#include <cwchar>
#include <string>
#include <string_view>

namespace CommonFiles {
namespace conv {

// Appends wide text to narrow text piece by piece, each piece as w2s converts
// it: the locale is looked at once, when the converter is made, and a text
// written in pieces costs no look-up per piece. The locale must not change
// while a converter is in use.
class WideToNarrow {
 public:
  // A character the locale cannot encode throws SystemException "Can`t
  // convert wstring to string" when `strict`, and becomes "?" otherwise.
  explicit WideToNarrow(bool strict);

  // Whether the locale writes each ASCII character as that one byte, with no
  // shift states (UTF-8 and the C locale's ASCII): ASCII text is then its own
  // multibyte text and needs no conversion.
  bool AsciiIsItself() const { return ascii_is_itself_; }

  // Appends `in` in the locale's multibyte encoding to `out`. No terminating
  // shift sequence is written.
  void Append(std::wstring_view in, std::string& out);

 private:
  bool strict_;
  bool ascii_is_itself_;
  std::mbstate_t state_{};
};

struct ConvertUtils {
  // Replaces `out` with `in` in the locale's multibyte encoding. A character
  // the locale cannot encode throws SystemException "Can`t convert wstring to
  // string" when `strict`, and becomes "?" otherwise. No terminating shift
  // sequence is written.
  static void w2s(const std::wstring& in, std::string& out, bool strict);

  // Replaces `out` with the characters decoded from the whole of `in`
  // (embedded NUL bytes included). When `strict`, an invalid or truncated
  // sequence or a NUL byte throws SystemException "Can`t convert string to
  // wstring". Otherwise each bad byte becomes L'?' and a NUL byte ends the
  // output.
  static void s2w(const std::string& in, std::wstring& out, bool strict);
};

// Lenient w2s: never throws a conversion error.
struct ConvertWString {
  std::string operator()(const std::wstring& in) const;
};

// Lenient s2w: never throws a conversion error.
struct ConvertStringW {
  std::wstring operator()(const std::string& in) const;
};

}  // namespace conv
}  // namespace CommonFiles
