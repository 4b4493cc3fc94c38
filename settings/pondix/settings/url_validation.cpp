/*
 * Decides whether a text is an acceptable address by recursive descent over a pair of pointers,
 * without building any result. ValidateUrl trims the text, settles the trivial cases itself and
 * gives the rest to UrlParser, whose productions all advance the one cursor p_. A production may
 * match just a prefix, so the verdict comes from ParseAll, which also wants the cursor at the end.
 */
#include "settings/pondix/settings/url_validation.h"

#include <cwctype>

namespace Vigil {
namespace Validation {
namespace Details {
namespace {

// One check over [first, last): every production is a member that answers
// whether it matched and, when not, leaves `p_` where it was.
class UrlParser {
 public:
  UrlParser(const wchar_t* first, const wchar_t* last) : p_(first), end_(last) {}

  // True when the whole range is a url.
  bool ParseAll() {
    if (!Url()) return false;
    Skip();
    return p_ == end_;
  }

 private:
  using Pos = const wchar_t*;

  void Skip() {
    while (p_ != end_ && std::iswcntrl(static_cast<wint_t>(*p_))) ++p_;
  }
  // The scheme literals: skipping before, none inside.
  bool Literal(const wchar_t* text) {
    // Saved before the skip, so a failed literal gives back the control characters as well.
    Pos start = p_;
    Skip();
    for (; *text; ++text, ++p_) {
      if (p_ == end_ || *p_ != *text) {
        p_ = start;
        return false;
      }
    }
    return true;
  }
  template <class Pred>
  bool Class(Pred pred) {
    Pos start = p_;
    Skip();
    if (p_ != end_ && pred(*p_)) {
      ++p_;
      return true;
    }
    p_ = start;
    return false;
  }
  bool Char(wchar_t c) {
    return Class([c](wchar_t x) { return x == c; });
  }
  static bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
  static bool IsHex(wchar_t c) {
    return IsDigit(c) || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
  }
  static bool IsLetter(wchar_t c) { return std::iswalpha(static_cast<wint_t>(c)) != 0; }
  static bool IsAlnum(wchar_t c) { return IsLetter(c) || IsDigit(c); }
  bool Digit() { return Class(IsDigit); }
  bool Alnum() { return Class(IsAlnum); }

  // `item` all or nothing: undone when it fails.
  template <class Item>
  bool Try(Item item) {
    // Needed around sequences joined by &&, which stop half way with the cursor already moved.
    Pos start = p_;
    if (item()) return true;
    p_ = start;
    return false;
  }
  // Between `min` and `max` digits, as many as there are.
  bool Digits(int min, int max) {
    Pos start = p_;
    int n = 0;
    while (n < max && Digit()) ++n;
    // Digits beyond max stay unread: in "h:123456" the port takes 12345 and the left-over 6 makes
    // ParseAll refuse the text.
    if (n >= min) return true;
    p_ = start;
    return false;
  }

  bool Url() {
    return Try([this] { return FtpUrl(); }) || Try([this] { return HttpUrl(); });
  }
  bool FtpUrl() {
    if (!Literal(L"ftp://")) return false;
    Try([this] { return Login() && Char(L'@'); });
    if (!HostPort()) return false;
    Rest();
    return true;
  }
  bool HttpUrl() {
    // The result is dropped because the scheme is optional; on a mismatch the cursor has not
    // moved.
    Literal(L"http://");
    if (!HostPort()) return false;
    Rest();
    return true;
  }
  // [ "/" any* ]: everything after the slash.
  void Rest() {
    // Jumps to the end unread, so spaces or any other characters pass after the slash.
    if (Char(L'/')) p_ = end_;
  }
  bool Login() {
    Chars();
    Try([this] { return Char(L':') && Chars(); });
    return true;
  }
  // user and password: never fail, may be empty.
  bool Chars() {
    while (Try([this] { return LoginChar(); })) {
    }
    return true;
  }
  bool LoginChar() {
    static constexpr wchar_t kPlain[] = L"$-_.+!*'(),;?&=";
    if (Class([](wchar_t c) {
          if (IsAlnum(c)) return true;
          for (const wchar_t* k = kPlain; *k; ++k)
            if (*k == c) return true;
          return false;
        }))
      return true;
    // Can fail after taking "%" or one hex digit; the Try in Chars puts the cursor back before the
    // "%".
    return Char(L'%') && Class(IsHex) && Class(IsHex);
  }
  bool HostPort() {
    if (!Host()) return false;
    Try([this] { return Char(L':') && Digits(1, 5); });
    return true;
  }
  bool Host() {
    return Try([this] { return HostNumber(); }) || Try([this] { return HostName(); });
  }
  bool HostNumber() {
    return Digits(1, 3) && Char(L'.') && Digits(1, 3) && Char(L'.') && Digits(1, 3) &&
           Char(L'.') && Digits(1, 3);
  }
  bool HostName() {
    if (!Label()) return false;
    while (Try([this] { return Char(L'.') && Label(); })) {
    }
    return true;
  }
  bool Label() {
    if (!Alnum()) return false;
    // Dashes count only with a letter or digit after them: "a--b" is one label, but in "a-" the
    // dash is given back and ends the match.
    while (Try([this] {
      while (Char(L'-')) {
      }
      return Alnum();
    })) {
    }
    return true;
  }

  Pos p_;
  Pos end_;
};

}  // namespace
}  // namespace Details

bool ValidateUrl(const std::wstring& url) {
  const wchar_t* first = url.data();
  const wchar_t* last = first + url.size();
  while (first != last && std::iswspace(static_cast<wint_t>(*first))) ++first;
  while (last != first && std::iswspace(static_cast<wint_t>(last[-1]))) --last;
  // Tested after trimming, so blank text counts as empty and "  /any thing" as a folder.
  if (first == last || *first == L'/') return true;
  return Details::UrlParser(first, last).ParseAll();
}

}  // namespace Validation
}  // namespace Vigil
