// The two entry points of the object-store filter text (its syntax is
// described in fabric/opl/filter_parser.h):
//
//   BuildExpression  text -> condition (null for an empty or blank text). A
//                    text whose filter matched is accepted whatever follows
//                    its closing bracket; an order clause is not read.
//   CreateQuery      text -> query of a datasource, with condition and order.
//                    Accepts a filter, an order clause, or a filter followed
//                    by an order clause, with blanks around and between.
//
// Both raise ParseErrorException "Can't parse filter" for a text they do not
// accept, and ParseErrorException carrying the what() text of any
// fabric::Error raised while building (an unknown column: "not found"; an
// integer that is not one: "ston(): conversion failed").
#pragma once

#include <memory>
#include <string>

#include "Loom/opl/parse_error.h"
#include "fabric/error/error.h"
#include "fabric/opl/datasource.h"
#include "fabric/opl/expr_builder.h"

namespace Loom {
namespace OPL {

using ExprP = std::shared_ptr<fabric::opl::expr>;

template <class R, class S>
using DefaultBuilder = fabric::opl::expr_builder<typename fabric::opl::schema<S>::template mapping<R>, wchar_t>;

// True when every character of [first, last) is a narrow blank.
template <class Ch>
bool IsWhitespaceString(const Ch* first, const Ch* last) {
  for (; first != last; ++first)
    if (!fabric::opl::flt::detail::char_class<Ch>::narrow_blank(*first)) return false;
  return true;
}

namespace detail {

template <class F>
auto Rethrown(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const fabric::Error& e) {
    CF_THROW(ParseErrorException, e.what());
  }
}

}  // namespace detail

template <class R, class S, class Builder>
ExprP BuildExpression(const std::wstring& text, Builder& builder) {
  S::get();
  fabric::opl::flt::parser<wchar_t> parser(text.data(), text.size());
  auto filter = parser.parse_group(0, &builder.stack());
  if (!filter.match && !parser.rest_is_blank(filter.stop))
    CF_THROW(ParseErrorException, "Can't parse filter");
  return detail::Rethrown([&] { return builder.make_expr(builder.stack()); });
}

template <class R, class S>
ExprP BuildExpression(const std::wstring& text) {
  DefaultBuilder<R, S> builder;
  return BuildExpression<R, S>(text, builder);
}

template <class R, class S, class Builder>
fabric::opl::query<R> CreateQuery(const std::wstring& text, const fabric::opl::datasource<S>& ds,
                                  Builder& builder) {
  S::get();
  fabric::opl::query<R> query = ds.template select<R>();
  if (text.empty()) return query;
  bool error = true;
  fabric::opl::flt::parser<wchar_t> parser(text.data(), text.size());
  auto filter = parser.parse_group(0, &builder.stack());
  if (filter.match) {
    ExprP condition = detail::Rethrown([&] { return builder.make_expr(builder.stack()); });
    if (condition) {
      query = query.where(*condition);
      error = !parser.rest_is_blank(filter.stop);
    }
  }
  fabric::opl::flt::token_stack<wchar_t> order_stack;
  auto order = parser.parse_order_item(filter.stop, order_stack);
  if (order.match) {
    fabric::opl::ordered_by by =
        detail::Rethrown([&] { return builder.make_order(order_stack); });
    if (by.field) {
      query = query.order_by(by);
      error = !parser.rest_is_blank(order.stop);
    }
  }
  if (error) CF_THROW(ParseErrorException, "Can't parse filter");
  return query;
}

template <class R, class S>
fabric::opl::query<R> CreateQuery(const std::wstring& text, const fabric::opl::datasource<S>& ds) {
  DefaultBuilder<R, S> builder;
  return CreateQuery<R, S>(text, ds, builder);
}

}  // namespace OPL
}  // namespace Loom
