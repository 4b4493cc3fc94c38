// Wide <-> narrow text through the process's current locale (LC_CTYPE).
//
// Wide strings hold one 4-byte character per element; narrow strings are the
// locale's multibyte text. The conversion state lives in each call, so these
// may be used from any thread (the locale itself is process-wide).
#pragma once

#include <string>

namespace CommonFiles {
namespace conv {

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
