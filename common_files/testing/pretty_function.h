// Tests only: a function's signature as this compiler's pretty-function text
// spells it, for the messages that carry the raising function's signature.
// Tests write GCC's spelling; clang puts a blank before a reference's or a
// pointer's sign, and writes a template argument as the source wrote it,
// which a test passes as `clang_spelling` where it differs beyond blanks.
#pragma once

#include <string>

namespace CommonFiles {
namespace testing {

inline std::string PrettyFunction(const std::string& gcc_spelling,
                                  const char* clang_spelling = nullptr) {
#if defined(__clang__)
  if (clang_spelling) return clang_spelling;
  std::string text;
  for (const char c : gcc_spelling) {
    if ((c == '&' || c == '*') && !text.empty() && text.back() != ' ' && text.back() != '&' &&
        text.back() != '*')
      text += ' ';
    text += c;
  }
  return text;
#else
  (void)clang_spelling;
  return gcc_spelling;
#endif
}

}  // namespace testing
}  // namespace CommonFiles
