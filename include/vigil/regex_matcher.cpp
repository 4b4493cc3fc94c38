#include "include/vigil/regex_matcher.h"

#include <set>
#include <stdexcept>

#include "common_files/exception.h"

namespace Vigil {
namespace {

// Matches one text character against the single-character element of
// `pattern` at `p` ("?", a class, an escape or a literal); on success `next`
// is the position after the element. Never called on "*".
bool MatchOne(const std::wstring& pattern, size_t p, wchar_t c, size_t& next) {
  const size_t n = pattern.size();
  switch (pattern[p]) {
    case L'?':
      next = p + 1;
      return true;
    case L'\\':
      // A backslash that ends the pattern compares with nothing.
      if (p + 1 >= n) return false;
      next = p + 2;
      return pattern[p + 1] == c;
    case L'[': {
      size_t q = p + 1;
      bool negated = false;
      if (q < n && pattern[q] == L'^') {
        negated = true;
        ++q;
      }
      bool member = false;
      bool first = true;
      bool after_range = false;  // pattern[q] ends the range just read
      while (q < n && (first || pattern[q] != L']')) {
        first = false;
        const wchar_t lo = pattern[q];
        if (q + 2 < n && pattern[q + 1] == L'-' && pattern[q + 2] != L']') {
          const wchar_t hi = pattern[q + 2];
          if (lo <= c && c <= hi) member = true;
          q += 2;
          after_range = true;
          continue;
        }
        if (!after_range && lo == c) member = true;
        after_range = false;
        ++q;
      }
      if (q >= n) return false;  // unclosed; refused when the wildcard is built
      next = q + 1;
      return member != negated;
    }
    default:
      next = p + 1;
      return pattern[p] == c;
  }
}

}  // namespace

Wildcard::Wildcard(const std::wstring& pattern) : pattern_(pattern) {
  if (!docheck(pattern_)) CF_THROW(CommonFiles::Exception, "Invalid wildcard format");
}

bool Wildcard::Match(const std::wstring& text) const {
  if (pattern_.empty() || pattern_ == L"*") return true;
  return domatch(text, pattern_);
}

bool Wildcard::docheck(const std::wstring& pattern) {
  const size_t n = pattern.size();
  for (size_t i = 0; i < n;) {
    if (pattern[i] == L'\\') {
      i += 2;
    } else if (pattern[i] == L'[') {
      size_t q = i + 1;
      if (q < n && pattern[q] == L'^') ++q;
      if (q < n && pattern[q] == L']') ++q;
      const size_t close = pattern.find(L']', q);
      if (close == std::wstring::npos) return false;
      i = close + 1;
    } else {
      ++i;
    }
  }
  return true;
}

// Every element but "*" takes exactly one character, so a failure after a
// star only needs the star to take one character more: the last star's
// position is all the backtracking there is.
bool Wildcard::domatch(const std::wstring& text, const std::wstring& pattern) {
  const size_t n = pattern.size();
  const size_t m = text.size();
  size_t p = 0;
  size_t t = 0;
  size_t star_p = std::wstring::npos;  // pattern after the last run of stars
  size_t star_t = 0;                   // text position that run was tried at
  for (;;) {
    if (p < n && pattern[p] == L'*') {
      while (p < n && pattern[p] == L'*') ++p;
      if (p == n) return true;
      star_p = p;
      star_t = t;
      continue;
    }
    size_t next = 0;
    if (p == n) {
      if (t == m) return true;
    } else if (t < m && MatchOne(pattern, p, text[t], next)) {
      p = next;
      ++t;
      continue;
    }
    if (star_p == std::wstring::npos || star_t >= m) return false;
    t = ++star_t;
    p = star_p;
  }
}

bool FileNameWildcardMatcher::Match(const std::wstring& text) const {
  const size_t slash = text.rfind(L'/');
  if (slash == std::wstring::npos) return wildcard_.Match(text);
  return wildcard_.Match(text.substr(slash + 1));
}

namespace {

// Texts on which a new expression must finish within the engine's bound: runs
// of each character it names, ended by one it does not expect. Catastrophic
// backtracking shows on such short runs already.
constexpr size_t kProbeRun = 32;
constexpr size_t kProbeCharacters = 16;

}  // namespace

template <class Regex>
CompiledRegex<Regex>::CompiledRegex(const std::wstring& expression) {
  try {
    compiled_.regex.assign(expression, Regex::ECMAScript | Regex::optimize);
    std::set<wchar_t> named(expression.begin(), expression.end());
    size_t probes = 0;
    for (wchar_t c : named) {
      if (probes++ == kProbeCharacters) break;
      const std::wstring run(kProbeRun, c);
      boost::regex_search(run + L"\x01", compiled_.regex);
      boost::regex_search(run, compiled_.regex);
    }
  } catch (const std::runtime_error&) {
    // Both the compile errors and the engine's work limits land here.
    CF_THROW(CommonFiles::Exception, "Invalid regular expression format");
  }
}

template <class Regex>
bool CompiledRegex<Regex>::Match(const std::wstring& text) const {
  try {
    return boost::regex_search(text, compiled_.regex);
  } catch (const std::runtime_error&) {
    return false;  // beyond the work bound
  }
}

template class CompiledRegex<boost::wregex>;
template class RegexMatcher<boost::wregex>;

bool MatcherFactory::IsRegexp(const std::wstring& mask) {
  return mask.size() > 3 && mask.compare(0, 3, L"re:") == 0;
}

std::shared_ptr<IMatcher> MatcherFactory::CreateFileNameMatcher(const std::wstring& mask) {
  if (IsRegexp(mask)) return std::make_shared<RegexMatcher<boost::wregex>>(mask.substr(3));
  return std::make_shared<FileNameWildcardMatcher>(mask);
}

std::shared_ptr<IMatcher> MatcherFactory::CreateVirusNameMatcher(const std::wstring& mask) {
  if (IsRegexp(mask)) return std::make_shared<RegexMatcher<boost::wregex>>(mask.substr(3));
  return std::make_shared<VirusNameWildcardMatcher>(mask);
}

}  // namespace Vigil
