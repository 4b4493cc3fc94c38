// The object-store filter text: a bracketed condition and an optional sort
// order, for example
//
//   (Date >= i'1300000000' and (Name like s'%a%' or Id == i'7')) {Date,d}
//
//   filter      "(" expression ")"
//   expression  conjunction { "or" conjunction }
//   conjunction primary { "and" primary }
//   primary     relation | filter
//   relation    name operator value        operators, tried in this order:
//                                          >=  <=  !=  ==  like  >  <
//   value       "i" "'" term "'"  (integer, term not empty)
//             | "s" "'" term "'"  (text, term may be empty)
//   order       "{" name "," name "}"      (field, then direction: d... is
//                                           descending, anything else not)
//
// Names are runs of letters, digits and '_'. Keywords, operators and the value
// prefixes are matched ignoring case and as prefixes (nothing is required
// after them). Inside a term a backslash makes the next character literal.
//
// The parser pushes the condition onto a token stack in postfix form (for
// (Size >= i'100' and Id == i'7'): Size 100 i >= Id 7 i == and) and the order
// onto a second stack (field, direction). A token match that fails continues
// one character before the first non-blank character it looked at; the
// grammar relies on that (a one-name order {Date} reads its direction from the
// last character of the name).
//
// The parser exists for wide text (the object store's) and narrow text (the
// check of the user query converter's output); the character classes are the
// C library's, in the process's locale, with narrow classes defined only up
// to 255.
#pragma once

#include <cctype>
#include <cstddef>
#include <cwctype>
#include <string>
#include <vector>

#include "fabric/utils/static_array.h"

namespace fabric {
namespace opl {
namespace flt {

// Deepest nesting of brackets the parser follows: deeper input is not a
// filter (it would otherwise exhaust the stack).
inline constexpr int kMaxFilterNesting = 200;

template <class Ch>
struct tokens;

#define FABRIC_OPL_TOKENS(CH, P)                            \
  template <>                                               \
  struct tokens<CH> {                                       \
    static const CH* less() { return P##"<"; }              \
    static const CH* great() { return P##">"; }             \
    static const CH* like() { return P##"like"; }           \
    static const CH* equal() { return P##"=="; }            \
    static const CH* not_equal() { return P##"!="; }        \
    static const CH* less_eq() { return P##"<="; }          \
    static const CH* great_eq() { return P##">="; }         \
    static const CH* quota() { return P##"'"; }             \
    static const CH* prefix_s() { return P##"s"; }          \
    static const CH* prefix_i() { return P##"i"; }          \
    static const CH* o1bracket() { return P##"{"; }         \
    static const CH* c1bracket() { return P##"}"; }         \
    static const CH* comma() { return P##","; }             \
    static const CH* o2bracket() { return P##"("; }         \
    static const CH* c2bracket() { return P##")"; }         \
    static const CH* or_token() { return P##"or"; }         \
    static const CH* and_token() { return P##"and"; }       \
    static const CH* descent() { return P##"d"; }           \
  };
FABRIC_OPL_TOKENS(char, )
FABRIC_OPL_TOKENS(wchar_t, L)
#undef FABRIC_OPL_TOKENS

template <class Ch>
using token = util::static_array<const Ch>;
template <class Ch>
using token_stack = std::vector<token<Ch>>;

// The result of a token match.
template <class Ch>
struct match_info {
  static constexpr unsigned npos = 0xFFFFFFFFu;
  std::ptrdiff_t position;
  unsigned length;
  bool exactly;

  explicit operator bool() const { return exactly; }
  // Where the next rule continues: after the token, or one character before
  // the first non-blank character looked at.
  std::ptrdiff_t next() const { return exactly ? position : position - 1; }
};

// The result of a rule.
template <class Ch>
struct parse_info {
  bool match = false;
  int length = -1;
  std::ptrdiff_t stop = 0;

  explicit parse_info(std::ptrdiff_t at) : stop(at) {}
  parse_info& operator=(const match_info<Ch>& m) {
    stop = m.next();
    match = m.exactly;
    length = static_cast<int>(m.length);
    return *this;
  }
};

namespace detail {

template <class Ch>
struct char_class;

template <>
struct char_class<wchar_t> {
  static bool narrow_blank(wchar_t c) {
    return c >= 0 && c <= 255 && std::isspace(static_cast<int>(c));
  }
  static bool wide_blank(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)); }
  static bool name_char(wchar_t c) {
    return c == L'_' || (c >= 0 && c <= 255 && std::isalnum(static_cast<int>(c)));
  }
  static wchar_t lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); }
};

template <>
struct char_class<char> {
  static bool narrow_blank(char c) { return std::isspace(static_cast<unsigned char>(c)); }
  static bool wide_blank(char c) { return narrow_blank(c); }
  static bool name_char(char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); }
  static char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
};

inline bool isspace_helper(wchar_t c) { return char_class<wchar_t>::wide_blank(c); }
inline bool isalnum_helper(wchar_t c) { return c >= 0 && c <= 255 && std::isalnum(static_cast<int>(c)); }
inline wchar_t tolower_helper(wchar_t c) { return char_class<wchar_t>::lower(c); }
template <class Ch>
std::size_t strlen_helper(const Ch* s) {
  std::size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// The text being parsed. Positions outside it read as its end.
template <class Ch>
struct text_view {
  const Ch* first;
  std::ptrdiff_t size;
  Ch at(std::ptrdiff_t i) const { return i >= 0 && i < size ? first[i] : Ch(0); }
  bool end(std::ptrdiff_t i) const { return i < 0 || i >= size; }
};

template <class Ch>
std::ptrdiff_t skip_narrow_blanks(const text_view<Ch>& t, std::ptrdiff_t i) {
  while (!t.end(i) && char_class<Ch>::narrow_blank(t.at(i))) ++i;
  return i;
}
template <class Ch>
std::ptrdiff_t skip_wide_blanks(const text_view<Ch>& t, std::ptrdiff_t i) {
  while (!t.end(i) && char_class<Ch>::wide_blank(t.at(i))) ++i;
  return i;
}

template <class Ch>
match_info<Ch> match_token(const text_view<Ch>& t, std::ptrdiff_t first, const Ch* tok) {
  std::ptrdiff_t start = skip_narrow_blanks(t, first);
  std::ptrdiff_t i = start;
  std::size_t j = 0;
  while (tok[j] && !t.end(i) && char_class<Ch>::lower(t.at(i)) == tok[j]) {
    ++i;
    ++j;
  }
  if (tok[j] == 0) return {i, static_cast<unsigned>(j), true};
  return {start, match_info<Ch>::npos, false};
}

template <class Ch>
parse_info<Ch> name(const text_view<Ch>& t, std::ptrdiff_t first) {
  std::ptrdiff_t i = first;
  while (!t.end(i) && char_class<Ch>::name_char(t.at(i))) ++i;
  parse_info<Ch> r(i);
  r.length = static_cast<int>(i - first);
  r.match = i != first;
  return r;
}

// The raw value up to its closing quote; blanks before it are skipped when
// deciding whether it is empty.
template <class Ch>
parse_info<Ch> term(const text_view<Ch>& t, std::ptrdiff_t first) {
  std::ptrdiff_t start = skip_wide_blanks(t, first);
  std::ptrdiff_t i = start;
  while (!t.end(i) && t.at(i) != Ch('\'')) {
    if (t.at(i) == Ch('\\')) {
      if (t.end(i + 1)) {
        i = t.size;
        break;
      }
      ++i;
    }
    ++i;
  }
  parse_info<Ch> r(i);
  r.length = static_cast<int>(i - start);
  r.match = r.length != 0;
  return r;
}

}  // namespace detail

// The value of a raw term: escapes resolved, cut at an unescaped quote.
template <class Ch>
std::basic_string<Ch> purify_term(const Ch* first, const Ch* last) {
  std::basic_string<Ch> out;
  for (const Ch* p = first; p != last; ++p) {
    if (*p == Ch('\'')) break;
    if (*p == Ch('\\')) {
      if (p + 1 == last) break;
      ++p;
    }
    out += *p;
  }
  return out;
}

// The parser of one text. `stack` may be null for a pure syntax check of the
// condition (nothing is pushed then).
template <class Ch>
class parser {
 public:
  using info = parse_info<Ch>;
  using T = tokens<Ch>;

  parser(const Ch* first, std::size_t size) : t_{first, static_cast<std::ptrdiff_t>(size)} {}

  std::ptrdiff_t size() const { return t_.size; }

  // "(" expression ")".
  info parse_group(std::ptrdiff_t start, token_stack<Ch>* stack) {
    if (depth_ >= kMaxFilterNesting) return info(start);
    match_info<Ch> open = detail::match_token(t_, start, T::o2bracket());
    if (!open) return info(start);
    ++depth_;
    info e = expression(open.next(), stack);
    --depth_;
    info r(start);
    r = detail::match_token(t_, e.stop, T::c2bracket());
    return r;
  }

  // "{" name "," name "}".
  info parse_order_item(std::ptrdiff_t start, token_stack<Ch>& stack) {
    info r(start);
    match_info<Ch> open = detail::match_token(t_, start, T::o1bracket());
    if (!open) return r;
    info first = detail::name(t_, detail::skip_wide_blanks(t_, open.next()));
    if (first.match) push(&stack, first.stop - first.length, first.stop);
    match_info<Ch> comma = detail::match_token(t_, first.stop, T::comma());
    info second = detail::name(t_, detail::skip_wide_blanks(t_, comma.next()));
    if (second.match) push(&stack, second.stop - second.length, second.stop);
    r = detail::match_token(t_, second.stop, T::c1bracket());
    return r;
  }

  // True when every character from `from` to the end is a narrow blank.
  bool rest_is_blank(std::ptrdiff_t from) const {
    return detail::skip_narrow_blanks(t_, from < 0 ? 0 : from) >= t_.size;
  }

 private:
  void push(token_stack<Ch>* stack, std::ptrdiff_t from, std::ptrdiff_t to) {
    if (stack) stack->emplace_back(t_.first + from, t_.first + to);
  }
  void push(token_stack<Ch>* stack, const Ch* tok) {
    if (stack) stack->emplace_back(tok, tok + detail::strlen_helper(tok));
  }

  // The tails of "and" and "or" as loops: each further operand pushes its
  // keyword after itself.
  template <class Operand>
  info tail(std::ptrdiff_t start, const Ch* keyword, token_stack<Ch>* stack, Operand operand) {
    for (;;) {
      match_info<Ch> m = detail::match_token(t_, start, keyword);
      if (!m) return info(start);
      info next = operand(m.next());
      push(stack, keyword);
      start = next.stop;
    }
  }

  info expression(std::ptrdiff_t start, token_stack<Ch>* stack) {
    info c = parse_conjunction(start, stack);
    return tail(c.stop, T::or_token(), stack,
                [&](std::ptrdiff_t at) { return parse_conjunction(at, stack); });
  }

  info parse_conjunction(std::ptrdiff_t start, token_stack<Ch>* stack) {
    info p = parse_primary(start, stack);
    return tail(p.stop, T::and_token(), stack,
                [&](std::ptrdiff_t at) { return parse_primary(at, stack); });
  }

  info parse_primary(std::ptrdiff_t start, token_stack<Ch>* stack) {
    info r = parse_comparison(start, stack);
    if (!r.match) r = parse_group(r.stop, stack);
    return r;
  }

  info parse_comparison(std::ptrdiff_t start, token_stack<Ch>* stack) {
    info n = detail::name(t_, detail::skip_wide_blanks(t_, start));
    if (!n.match) return n;
    push(stack, n.stop - n.length, n.stop);
    const Ch* const operators[] = {T::great_eq(), T::less_eq(), T::not_equal(), T::equal(),
                                   T::like(),     T::great(),   T::less()};
    for (const Ch* op : operators) {
      match_info<Ch> m = detail::match_token(t_, n.stop, op);
      if (!m) continue;
      info v = parse_operand(m.next(), stack);
      if (v.match) push(stack, op);
      return v;
    }
    info r(start);
    r = detail::match_token(t_, n.stop, T::less());
    return r;
  }

  info parse_operand(std::ptrdiff_t start, token_stack<Ch>* stack) {
    info r(start);
    bool integer = true;
    match_info<Ch> prefix = detail::match_token(t_, start, T::prefix_i());
    if (!prefix) {
      integer = false;
      prefix = detail::match_token(t_, start, T::prefix_s());
      if (!prefix) return r;
    }
    r = prefix;
    match_info<Ch> open = detail::match_token(t_, prefix.next(), T::quota());
    r = open;
    if (!open) return r;
    std::ptrdiff_t term_start = open.next();
    info body = detail::term(t_, term_start);
    r = body;
    if (integer && !body.match) return r;
    push(stack, term_start, body.stop);
    r = detail::match_token(t_, body.stop, T::quota());
    if (r.match) push(stack, integer ? T::prefix_i() : T::prefix_s());
    return r;
  }

  detail::text_view<Ch> t_;
  int depth_ = 0;
};

}  // namespace flt
}  // namespace opl
}  // namespace fabric
