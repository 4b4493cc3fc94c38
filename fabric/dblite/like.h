// The pattern matching of the SQL function like: '%' matches any run of
// characters (also none), '_' exactly one, every other character matches
// itself after both sides are lower-cased by the ctype object.
#pragma once

#include <cwctype>

namespace fabric {
namespace dblite {

template <class Ch>
struct ctype_t;

template <>
struct ctype_t<wchar_t> {
  wchar_t tolower(wchar_t c) const { return static_cast<wchar_t>(std::towlower(c)); }
};

// Matches the zero-terminated `text` against the zero-terminated `pattern`.
// `escape`, when not 0, makes the pattern character after it literal.
//
// One backtracking point (the last '%') is enough for this pattern language,
// so the cost is at most length(text) * length(pattern) comparisons, however
// many '%' the pattern holds.
template <class Ch, class Ctype>
bool like_pattern_matching(const Ch* text, const Ch* pattern, Ch escape, const Ctype& ctype) {
  const Ch* star_pattern = nullptr;  // pattern position just after the last '%'
  const Ch* star_text = nullptr;     // text position that '%' is to absorb next
  for (;;) {
    if (*pattern == Ch('%')) {
      while (*pattern == Ch('%')) ++pattern;
      star_pattern = pattern;
      star_text = text;
      continue;
    }
    if (*text == 0) {
      // What is left of the pattern must match the empty text.
      while (*pattern == Ch('%')) ++pattern;
      return *pattern == 0;
    }
    bool literal = escape != 0 && *pattern == escape && pattern[1] != 0;
    const Ch* p = literal ? pattern + 1 : pattern;
    bool one = *p != 0 && ((!literal && *p == Ch('_')) || ctype.tolower(*p) == ctype.tolower(*text));
    if (one) {
      pattern = p + 1;
      ++text;
      continue;
    }
    if (!star_pattern) return false;
    // Let the last '%' absorb one more character and try again from there.
    pattern = star_pattern;
    text = ++star_text;
  }
}

}  // namespace dblite
}  // namespace fabric
