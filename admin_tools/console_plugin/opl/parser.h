// The user filter query language of the control tool:
//
//   query      or-expr blank* order?               (the whole text)
//   or-expr    and-expr blank* ( "or" blank* and-expr )*
//   and-expr   primary blank* ( "and" blank* primary )*
//   primary    blank* "(" or-expr ")" blank* | relation
//   relation   blank* field blank* operator blank* value blank*
//   field      a letter, then letters and digits
//   operator   >=  <=  =>  =<  ==  !=  like  >  <    (tried in this order)
//   value      prefix? "'" { \' | \\ | printable but ' } "'"   (prefix s or i)
//            | a graphic character but { ) ', then graphic characters but { )
//              (never text that begins s' or i')
//   order      "{" blank* field blank* direction blank* "}" blank*
//   direction  a | d
//
// Blanks are spaces and tabs. Keywords, operators, prefixes and directions
// ignore case; field names stay as written. Keywords need no blanks around
// them (x == 1 andy == 2 reads as x == 1 and y == 2).
//
// The result is two token lists. The condition in postfix order, each
// relation as field, value, type, operator (type "s" or "i" for a prefixed
// quoted value, "?" otherwise; operators normalised: => to >=, =< to <=, any
// case of like to like) and each keyword after its two operands:
//   A == 1 and B != 'x' or C > I'3'  ->  A 1 ? == B x ? != and C 3 i > or
// The order as field, direction ("a" or "d"). A quoted value keeps its
// escapes as written; an unquoted value is taken literally (see is_literal).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "admin_tools/console_plugin/opl/errors.h"

namespace opl {

// Deepest bracket nesting a query may have.
inline constexpr int kMaxQueryNesting = 100;

// Parses one text; its actions fill the two token lists.
class spirit_parser {
 public:
  spirit_parser() = default;

  // Raises parser_error.
  void parse(const std::wstring& text);

  const std::vector<std::wstring>& get_expr() const { return expr_; }
  const std::vector<std::wstring>& get_order() const { return order_; }
  // Parallel to get_expr(): true for a value written without quotes, whose
  // characters are all meant literally (a quote or backslash in it escapes
  // nothing).
  const std::vector<bool>& literal_values() const { return literal_; }

 private:
  struct definition;

  std::vector<std::wstring> expr_;
  std::vector<bool> literal_;
  std::vector<std::wstring> order_;
};

class parser {
 public:
  // Converts the text through the locale (unconvertible bytes become '?', a
  // zero byte ends it) and parses it. Raises parser_error.
  explicit parser(const std::string& query);

  std::vector<std::string> get_expr() const;
  std::vector<std::string> get_order() const;
  const std::vector<bool>& literal_values() const { return impl_->literal_values(); }

 private:
  std::shared_ptr<spirit_parser> impl_;
};

}  // namespace opl
