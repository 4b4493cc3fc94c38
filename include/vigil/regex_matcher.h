// Matchers of the masks in scan settings: file-name masks of scan areas and
// exclusions, threat-name masks of excluded threats. A mask beginning with
// "re:" (lower case) and longer than that is a regular expression; any other
// mask is a wildcard:
//
//   ?        any one character
//   *        any run of characters, "/" included (a run of stars is one star)
//   [...]    one character of a class: "^" first negates, a "]" or "-" first
//            is a member, "x-y" is a range by code value, a "-" last is a
//            member; "\", "?" and "*" are ordinary inside
//   \c       the character c itself
//
// An empty pattern and "*" match every text. Matching is case-sensitive and
// takes the whole text (the last path component for file names); wildcard
// matching works in time proportional to text length times pattern length.
//
// Regular expressions are ECMAScript expressions compiled by boost.regex and
// searched anywhere in the text (anchor them for a whole match). The engine's
// work per search is bounded: a search that exceeds the bound counts as no
// match, and an expression that exceeds it on a probe text is refused when
// the matcher is built, so a mask from settings cannot hang a scan.
#pragma once

#include <memory>
#include <string>

#include <boost/regex.hpp>

namespace Vigil {

class IMatcher {
 public:
  virtual ~IMatcher() = default;
  virtual bool Match(const std::wstring& text) const = 0;
};

class Wildcard {
 public:
  // Throws CommonFiles::Exception "Invalid wildcard format" when a class is
  // not closed.
  explicit Wildcard(const std::wstring& pattern);
  bool Match(const std::wstring& text) const;

  // True when every "[" opens a class that is closed.
  static bool docheck(const std::wstring& pattern);
  // True when the whole of `text` matches `pattern`.
  static bool domatch(const std::wstring& text, const std::wstring& pattern);

 private:
  std::wstring pattern_;
};

// Matches the part of a path after its last "/".
class FileNameWildcardMatcher : public IMatcher {
 public:
  explicit FileNameWildcardMatcher(const std::wstring& pattern) : wildcard_(pattern) {}
  bool Match(const std::wstring& text) const override;

 private:
  Wildcard wildcard_;
};

// Matches the whole text.
class VirusNameWildcardMatcher : public IMatcher {
 public:
  explicit VirusNameWildcardMatcher(const std::wstring& pattern) : wildcard_(pattern) {}
  bool Match(const std::wstring& text) const override { return wildcard_.Match(text); }

 private:
  Wildcard wildcard_;
};

template <class Regex>
class CompiledRegex {
 public:
  // Throws CommonFiles::Exception "Invalid regular expression format" when
  // the expression does not compile or exceeds the work bound on a probe.
  explicit CompiledRegex(const std::wstring& expression);
  // A search anywhere in `text`; false when it exceeds the work bound.
  bool Match(const std::wstring& text) const;

 private:
  struct RegexWrapper {
    Regex regex;
  };
  RegexWrapper compiled_;
};

template <class Regex>
class RegexMatcher : public IMatcher {
 public:
  explicit RegexMatcher(const std::wstring& expression) : compiled_(expression) {}
  bool Match(const std::wstring& text) const override { return compiled_.Match(text); }

 private:
  CompiledRegex<Regex> compiled_;
};

extern template class CompiledRegex<boost::wregex>;
extern template class RegexMatcher<boost::wregex>;

struct MatcherFactory {
  static bool IsRegexp(const std::wstring& mask);
  // Throw what building the chosen matcher throws.
  static std::shared_ptr<IMatcher> CreateFileNameMatcher(const std::wstring& mask);
  static std::shared_ptr<IMatcher> CreateVirusNameMatcher(const std::wstring& mask);
};

}  // namespace Vigil
