// Builds an expression tree and a sort order from the token stacks of the
// filter parser (fabric/opl/filter_parser.h), resolving names through the
// mapping of the filtered table.
#pragma once

#include <memory>
#include <string>

#include "fabric/opl/datasource.h"
#include "fabric/opl/expr.h"
#include "fabric/opl/filter_parser.h"
#include "fabric/text/number_conv.h"
#include "fabric/text/string_conv.h"

namespace fabric {
namespace opl {

namespace detail {

// One decimal integer, leading blanks allowed, nothing after it. Raises
// fabric::Error "ston(): conversion failed".
inline long long atoi64_helper(const wchar_t* text) {
  return fabric::text::ston<long long, wchar_t>(text, true);
}

}  // namespace detail

// Deepest expression tree the builder makes; a deeper stack is corrupt (SQLite
// refuses deeper conditions anyway).
inline constexpr int kMaxExpressionDepth = 500;

template <class Mapping, class Ch>
class expr_builder;

template <class Mapping>
class expr_builder<Mapping, wchar_t> {
 public:
  using stack_type = flt::token_stack<wchar_t>;

  stack_type& stack() { return stack_; }

  // The condition on `stack`, or null for an empty stack. Consumes only what
  // the top node uses.
  expr_ptr make_expr(stack_type& stack) const {
    if (stack.empty()) return nullptr;
    return node(stack, 0);
  }

  // The order on an order stack (direction on top, then the field name).
  ordered_by make_order(stack_type& stack) const {
    ordered_by order;
    if (stack.empty()) return order;
    order.descending = starts_with(pop(stack), flt::tokens<wchar_t>::descent());
    if (stack.empty()) OPL_THROW(opl_runtime_error_type, "corrupt stack: could not read a field name");
    order.field = &Mapping::field(narrow(pop(stack)).c_str());
    return order;
  }

 private:
  using token = flt::token<wchar_t>;
  using T = flt::tokens<wchar_t>;

  static token pop(stack_type& stack) {
    token t = stack.back();
    stack.pop_back();
    return t;
  }
  // Whether `t`, lower-cased, begins with `prefix`.
  static bool starts_with(const token& t, const wchar_t* prefix) {
    unsigned i = 0;
    for (; prefix[i]; ++i)
      if (i >= t.size() || flt::detail::tolower_helper(t[i]) != prefix[i]) return false;
    return true;
  }
  static std::string narrow(const token& t) {
    std::wstring w(t.begin(), t.end());
    return fabric::text::string_conv<char>(w.c_str());
  }

  expr_ptr node(stack_type& stack, int depth) const {
    if (depth > kMaxExpressionDepth)
      OPL_THROW(opl_runtime_error_type, "corrupt stack: the expression is too deep");
    if (stack.empty())
      OPL_THROW(opl_runtime_error_type, "corrupt stack: could not read a boolean function");
    token top = pop(stack);
    bool is_or = starts_with(top, T::or_token());
    if (is_or || starts_with(top, T::and_token())) {
      expr_ptr right = operand(stack, depth + 1);
      expr_ptr left = operand(stack, depth + 1);
      if (is_or) return std::make_shared<or_expr>(*left, *right);
      return std::make_shared<and_expr>(*left, *right);
    }
    if (stack.empty())
      OPL_THROW(opl_runtime_error_type, "corrupt stack: could not read a type of the right operand");
    token type = pop(stack);
    if (stack.empty())
      OPL_THROW(opl_runtime_error_type, "corrupt stack: could not read a value of the right operand");
    token raw = pop(stack);
    if (stack.empty())
      OPL_THROW(opl_runtime_error_type, "corrupt stack: could not read a value of the left operand");
    token name = pop(stack);
    const field_base& field = Mapping::field(narrow(name).c_str());
    std::wstring value = flt::purify_term(raw.begin(), raw.end());
    bool integer = type.size() > 0 && flt::detail::tolower_helper(type[0]) == L'i';
    if (starts_with(top, T::great_eq())) return make<great_eq>(field, value, integer);
    if (starts_with(top, T::less_eq())) return make<less_eq>(field, value, integer);
    if (starts_with(top, T::equal())) return make<equal>(field, value, integer);
    if (starts_with(top, T::not_equal())) return make<not_equal>(field, value, integer);
    if (starts_with(top, T::like())) return std::make_shared<like>(field, value);
    if (starts_with(top, T::great())) return make<great>(field, value, integer);
    if (starts_with(top, T::less())) return make<less>(field, value, integer);
    return nullptr;
  }

  // An operand of and/or; a stack that gives no node there is corrupt.
  expr_ptr operand(stack_type& stack, int depth) const {
    expr_ptr e = node(stack, depth);
    if (!e) OPL_THROW(opl_runtime_error_type, "corrupt stack: could not read a boolean function");
    return e;
  }

  template <template <class> class Node>
  static expr_ptr make(const field_base& field, const std::wstring& value, bool integer) {
    if (integer) return std::make_shared<Node<long long>>(field, detail::atoi64_helper(value.c_str()));
    return std::make_shared<Node<std::wstring>>(field, value);
  }

  stack_type stack_;
};

}  // namespace opl
}  // namespace fabric
