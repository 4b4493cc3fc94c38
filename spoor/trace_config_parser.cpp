/*
 * Parses a configuration text of key=value clauses separated by semicolons into a configure, for
 * char and wchar_t. parse loops over the clauses; cfg_pair finds the key and passes the rest to
 * cfg_value or, for the sink, to cfg_sink, which fills both an argument and a kind. They work on a
 * range from first up to but not including last and report where they stopped, which is where the
 * next step goes on. Fields filled before a failing clause stay filled.
 */
#include "spoor/trace_config_parser.h"

#include <cctype>
#include <cstring>
#include <cwchar>
#include <cwctype>

namespace spoor {
namespace parser {

namespace detail {

// The cast is needed because std::isspace is undefined for negative values other than EOF, and a
// plain char can be negative.
bool isspace_helper(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool isspace_helper(wchar_t c) { return std::iswspace(static_cast<std::wint_t>(c)) != 0; }
char tolower_helper(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
wchar_t tolower_helper(wchar_t c) {
  return static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(c)));
}
unsigned strlen_helper(const char* text) { return static_cast<unsigned>(std::strlen(text)); }
unsigned strlen_helper(const wchar_t* text) { return static_cast<unsigned>(std::wcslen(text)); }

}  // namespace detail

namespace {

template <class Ch>
const Ch* SkipBlanks(const Ch* first, const Ch* last) {
  while (first != last && detail::isspace_helper(*first)) ++first;
  return first;
}

template <class Ch>
void Assign(typename configure<Ch>::view& view, const Ch* first, const Ch* last) {
  view = typename configure<Ch>::view(first, last);
}

}  // namespace

// Defines the narrow and wide form of one token from a single literal: L"" next to "level" joins
// into L"level". Spellings must be lower case, since match_token lowers only the input.
#define SPOOR_TOKEN(function, text)                                    \
  template <>                                                          \
  const char* tokens<char>::function() {                               \
    return text;                                                       \
  }                                                                    \
  template <>                                                          \
  const wchar_t* tokens<wchar_t>::function() {                         \
    return L"" text;                                                   \
  }

SPOOR_TOKEN(assign, "=")
SPOOR_TOKEN(comma, ",")
SPOOR_TOKEN(semicolon, ";")
SPOOR_TOKEN(sub_system, "sub-system")
SPOOR_TOKEN(level, "level")
SPOOR_TOKEN(sink, "sink")
SPOOR_TOKEN(folder, "folder")
SPOOR_TOKEN(dbg, "dbg")
SPOOR_TOKEN(pipe, "pipe")
SPOOR_TOKEN(db, "database")
SPOOR_TOKEN(file, "file")
SPOOR_TOKEN(roll, "roll")
SPOOR_TOKEN(layout, "layout")
SPOOR_TOKEN(logging, "logging")
SPOOR_TOKEN(on, "on")
SPOOR_TOKEN(connections, "connections")
SPOOR_TOKEN(concurrency, "concurrency")
SPOOR_TOKEN(syslog, "syslog")

#undef SPOOR_TOKEN

template <class Ch>
match_info<Ch> match_token(const Ch* first, const Ch* last, const Ch* token) {
  // Blanks before the token are skipped and not counted: " Level=4" against "level" stops at '='
  // with length 5. Only a prefix is compared, so "levels" matches too and is refused later, where
  // '=' is expected.
  const Ch* start = SkipBlanks(first, last);
  const Ch* p = start;
  const Ch* t = token;
  while (p != last && *t != 0 && detail::tolower_helper(*p) == *t) {
    ++p;
    ++t;
  }
  // Input that ends inside the token, such as "lev" for "level", leaves *t nonzero and fails.
  if (*t == 0) return match_info<Ch>(p, static_cast<int>(p - start));
  return match_info<Ch>(start, -1);
}

template <class Ch>
parse_info<Ch> cfg_term(const Ch* first, const Ch* last, int terminator) {
  const Ch* start = SkipBlanks(first, last);
  const Ch* p = start;
  while (p != last && static_cast<int>(*p) != terminator) ++p;
  parse_info<Ch> result(p);
  // Leading blanks do not count but trailing ones do: " 4 ;" gives 2. Blanks alone give 0, which
  // is reported as a failure with -1.
  result.length = static_cast<int>(p - start);
  result.success = result.length >= 1;
  if (!result.success) result.length = -1;
  return result;
}

template <class Ch>
parse_info<Ch> cfg_value(const Ch* first, const Ch* last, typename configure<Ch>::view& value) {
  parse_info<Ch> result(first);
  const match_info<Ch> assign = match_token(first, last, tokens<Ch>::assign());
  if (!assign) {
    result = assign;
    return result;
  }
  const parse_info<Ch> term = cfg_term(assign.next(), last, ';');
  if (!term.success) return term;
  // Starts right after '=' rather than at the term's first non-blank, so "= 4" keeps its blank.
  // When the term fails, value is left as it was.
  Assign<Ch>(value, assign.next(), term.stop);
  result.stop = term.stop;
  result.length = static_cast<int>(term.stop - first);
  result.success = true;
  return result;
}

template <class Ch>
parse_info<Ch> cfg_sink(const Ch* first, const Ch* last, typename configure<Ch>::view& argument,
                        typename configure<Ch>::view& kind) {
  parse_info<Ch> result(first);
  const match_info<Ch> assign = match_token(first, last, tokens<Ch>::assign());
  if (!assign) {
    result = assign;
    return result;
  }
  const Ch* const after_assign = assign.next();
  // Kinds whose argument is in parentheses, in the order they are tried; the
  // order keeps "dbg" from taking "database" and "file" from taking "folder".
  const Ch* const kinds[] = {tokens<Ch>::folder(), tokens<Ch>::pipe(), tokens<Ch>::file(),
                             tokens<Ch>::db(),     tokens<Ch>::dbg(),  tokens<Ch>::syslog()};
  for (const Ch* token : kinds) {
    const match_info<Ch> match = match_token(after_assign, last, token);
    if (!match) continue;
    const Ch* p = match.next();
    result.stop = p;
    // Compares pointers, not text, so it relies on dbg() handing back the same address at each
    // call.
    if (token == tokens<Ch>::dbg()) {
      // dbg takes no argument and must have ';' directly after it; a blank or the end of the text
      // is refused.
      if (p == last || *p != ';') return result;
      Assign<Ch>(argument, after_assign, after_assign + 3);
      Assign<Ch>(kind, token, token + detail::strlen_helper(token));
      result.stop = p;
      result.length = static_cast<int>(p - first);
      result.success = true;
      return result;
    }
    if (p == last || *p != '(') return result;
    // The term runs to ';' and not to the first ')', so file(a(1).txt) yields a(1).txt. The
    // argument may be empty but cannot contain ';'.
    const parse_info<Ch> term = cfg_term(p + 1, last, ';');
    // A successful term has at least one character, so stepping back one from its stop stays
    // inside the text.
    if (!term.success || *(term.stop - 1) != ')') {
      result.stop = term.stop;
      return result;
    }
    Assign<Ch>(argument, p + 1, term.stop - 1);
    Assign<Ch>(kind, token, token + detail::strlen_helper(token));
    result.stop = term.stop;
    result.length = static_cast<int>(term.stop - first);
    result.success = true;
    return result;
  }
  result.stop = SkipBlanks(after_assign, last);
  return result;
}

template <class Ch>
parse_info<Ch> cfg_pair(const Ch* first, const Ch* last, configure<Ch>& config) {
  struct Key {
    const Ch* token;
    typename configure<Ch>::view* value;  // null for the sink
  };
  const Key keys[] = {
      {tokens<Ch>::sub_system(), &config.sub_system}, {tokens<Ch>::level(), &config.level},
      {tokens<Ch>::sink(), nullptr},                  {tokens<Ch>::roll(), &config.roll},
      {tokens<Ch>::layout(), &config.layout},         {tokens<Ch>::logging(), &config.logging},
      {tokens<Ch>::connections(), &config.connections},
      {tokens<Ch>::concurrency(), &config.concurrency},
  };
  // The first key that matches decides the clause; later ones are not tried if its value is bad.
  // No key here is a prefix of another, so their order is free. A key given twice keeps the last
  // value.
  for (const Key& key : keys) {
    const match_info<Ch> match = match_token(first, last, key.token);
    if (!match) continue;
    if (key.value) return cfg_value(match.next(), last, *key.value);
    return cfg_sink(match.next(), last, config.sink_argument, config.sink_kind);
  }
  parse_info<Ch> result(SkipBlanks(first, last));
  return result;
}

template <class Ch>
parse_info<Ch> more_cfg_strs(const Ch* first, const Ch* last, configure<Ch>& config) {
  parse_info<Ch> result(first);
  const match_info<Ch> separator = match_token(first, last, tokens<Ch>::semicolon());
  if (!separator) {
    result = separator;
    return result;
  }
  return parse(separator.next(), last, config);
}

// Iterative form of "clause (';' configuration)?": one clause per turn of the
// loop rather than one nested call per clause.
template <class Ch>
parse_info<Ch> parse(const Ch* first, const Ch* last, configure<Ch>& config) {
  const Ch* const start = first;
  for (;;) {
    parse_info<Ch> clause = cfg_pair(first, last, config);
    if (!clause.success) return clause;
    if (clause.stop == last) {
      // Replaces the last clause's own length with that of the whole text: 14 for
      // "level=4;roll=x".
      clause.length = static_cast<int>(last - start);
      return clause;
    }
    // A successful clause stops at last or on a ';'. Another clause must follow the separator:
    // "level=4;" fails on the next turn, when no key matches the empty rest.
    const match_info<Ch> separator = match_token(clause.stop, last, tokens<Ch>::semicolon());
    if (!separator) {
      parse_info<Ch> failed(clause.stop);
      failed = separator;
      return failed;
    }
    first = separator.next();
  }
}

// The template bodies are in this source file, so callers elsewhere link against the character
// types instantiated here; another type would also need its own token definitions.
#define SPOOR_INSTANTIATE(Ch)                                                                   \
  template match_info<Ch> match_token(const Ch*, const Ch*, const Ch*);                         \
  template parse_info<Ch> cfg_term(const Ch*, const Ch*, int);                                  \
  template parse_info<Ch> cfg_value(const Ch*, const Ch*, configure<Ch>::view&);                \
  template parse_info<Ch> cfg_sink(const Ch*, const Ch*, configure<Ch>::view&,                  \
                                   configure<Ch>::view&);                                       \
  template parse_info<Ch> cfg_pair(const Ch*, const Ch*, configure<Ch>&);                       \
  template parse_info<Ch> more_cfg_strs(const Ch*, const Ch*, configure<Ch>&);                  \
  template parse_info<Ch> parse(const Ch*, const Ch*, configure<Ch>&);

SPOOR_INSTANTIATE(char)
SPOOR_INSTANTIATE(wchar_t)

#undef SPOOR_INSTANTIATE

}  // namespace parser
}  // namespace spoor
