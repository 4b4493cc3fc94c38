// The recogniser of the trace configuration string: one or more clauses
// separated by ";", each a key, "=" and a value:
//
//   sub-system=*;level=debug;sink=folder(/tmp);roll=51200;layout=basic;logging=on
//
//   key          value
//   sub-system   category names separated by ","; "*" for all; "-name" excludes
//   level        a level name
//   sink         folder(<folder>) | syslog(<identity>) | pipe(<name>) | file(<name>)
//                | database(<name>) | dbg (dbg must be followed directly by ";")
//   roll         a decimal number of KiB
//   layout       xml | basic
//   logging      on
//   connections, concurrency   any value; not interpreted
//
// Keys and sink kinds match in any case, with blanks allowed before them and
// before "="; a value runs from just after "=" to the next ";" or the end,
// blanks included, and must hold a non-blank character. A sink argument runs
// from "(" (directly after the kind) to the last character before the ";" or
// the end, which must be ")"; inner parentheses are part of it. When a key
// comes more than once, the last clause wins. The empty text, blanks only, a
// trailing ";" and an empty clause are all invalid.
//
// The recogniser only finds where each value lies: it converts nothing,
// allocates nothing and throws nothing. It exists for char and wchar_t text,
// which behave alike. Work is linear in the length of the text, and clauses
// are taken in a loop, so a long text cannot exhaust the stack.
#pragma once

#include "fabric/utils/static_array.h"

namespace spoor {
namespace parser {

namespace detail {

// The C library's character functions for each width; the narrow ones take
// the character as unsigned, so bytes above 127 are safe.
bool isspace_helper(char c);
bool isspace_helper(wchar_t c);
char tolower_helper(char c);
wchar_t tolower_helper(wchar_t c);
unsigned strlen_helper(const char* text);
unsigned strlen_helper(const wchar_t* text);

}  // namespace detail

// Views into the caller's text, valid while that text lives; all empty (null,
// 0) when their key was not given. The sink kind instead points at the
// lower-case token (tokens<Ch>), whatever case the text used.
template <class Ch>
struct configure {
  using view = fabric::util::static_array<const Ch>;
  view sub_system;
  view level;
  view sink_argument;
  view sink_kind;
  view roll;
  view layout;
  view logging;
  view connections;
  view concurrency;
};

// The result of one token match. On a hit, `stop` is just after the token;
// on a miss, at the first non-blank character where the match was tried.
template <class Ch>
class match_info {
 public:
  match_info(const Ch* stop, int length) : stop_(stop), length_(length) {}
  const Ch* next() const { return stop_; }
  bool exactly() const { return length_ != -1; }
  int length() const { return length_; }
  explicit operator bool() const { return exactly(); }

 private:
  const Ch* stop_;
  int length_;
};

// The result of a production: where it stopped (after a success, the first
// character it did not consume), how many characters it matched (-1 when
// none) and whether it succeeded.
template <class Ch>
struct parse_info {
  explicit parse_info(const Ch* position) : stop(position) {}
  parse_info& operator=(const match_info<Ch>& match) {
    stop = match.next();
    length = match.length();
    success = match.exactly();
    return *this;
  }

  const Ch* stop;
  int length = -1;
  bool success = false;
};

// The vocabulary; both widths spell every token alike.
template <class Ch>
struct tokens {
  static const Ch* assign();
  static const Ch* comma();
  static const Ch* semicolon();
  static const Ch* sub_system();
  static const Ch* level();
  static const Ch* sink();
  static const Ch* folder();
  static const Ch* dbg();
  static const Ch* pipe();
  static const Ch* db();
  static const Ch* file();
  static const Ch* roll();
  static const Ch* layout();
  static const Ch* logging();
  static const Ch* on();
  static const Ch* connections();
  static const Ch* concurrency();
  static const Ch* syslog();
};

// Skips blanks, then matches `token` (lower case) against the text lowered
// character by character. Only the token's own characters are compared:
// "levelx" matches "level".
template <class Ch>
match_info<Ch> match_token(const Ch* first, const Ch* last, const Ch* token);

// Skips blanks and runs to the first `terminator` or the end; succeeds when
// at least one character lies between the first non-blank and the stop.
template <class Ch>
parse_info<Ch> cfg_term(const Ch* first, const Ch* last, int terminator);

// "=" and a value up to ";" or the end, blanks included.
template <class Ch>
parse_info<Ch> cfg_value(const Ch* first, const Ch* last,
                         typename configure<Ch>::view& value);

// "=" and a sink: a kind with its argument in parentheses, or "dbg;".
template <class Ch>
parse_info<Ch> cfg_sink(const Ch* first, const Ch* last,
                        typename configure<Ch>::view& argument,
                        typename configure<Ch>::view& kind);

// One clause: the first key that matches decides.
template <class Ch>
parse_info<Ch> cfg_pair(const Ch* first, const Ch* last, configure<Ch>& config);

// ";" (after blanks) and the rest of the configuration.
template <class Ch>
parse_info<Ch> more_cfg_strs(const Ch* first, const Ch* last, configure<Ch>& config);

// The whole range [first, last). A false success flag means the text is not
// a configuration string; views of clauses before the failing one may then be
// set, and the caller discards the record.
template <class Ch>
parse_info<Ch> parse(const Ch* first, const Ch* last, configure<Ch>& config);

}  // namespace parser
}  // namespace spoor
