// Filter expressions: comparisons of one field with one value at the leaves,
// and/or nodes above them. A tree renders the text of an SQL condition in
// which every value is a named parameter, never a literal:
//   equal<long long> on ObjectID         ObjectID=:ObjectID_7
//   like on FileName                     FileName like :FileName_8
//   and_expr(a, b)                       (<a>) and (<b>)
// and binds its values afterwards when resolve() walks it with a statement
// binder. Nodes are immutable; every node owns its operands, and copies and
// clones never share nodes.
//
// Parameter names are the field's name, '_' and a number in lower-case hex
// from one process-wide counter (1 for the first comparison made). The
// counter is atomic and 64 bits wide: comparisons are made on several threads
// of one process, and a long-running process must never reuse a name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fabric/opl/field.h"

namespace fabric {
namespace opl {

namespace detail {
// The next parameter number: 1, 2, 3, ...
std::uint64_t next_parameter_number();
// `name`_`number` in lower-case hex.
std::string make_parameter_name(const char* name, std::uint64_t number);
}  // namespace detail

class expr {
 public:
  expr() = default;
  expr(const expr&) = default;
  virtual ~expr() = default;
  // The SQL condition text; "true" for a node that selects everything.
  virtual std::string eval() const { return "true"; }
  virtual expr* clone() const = 0;
  // Binds the node's values through `binder`.
  virtual void resolve(link&) const {}
};

using expr_ptr = std::shared_ptr<expr>;

class binary_expr : public expr {
 public:
  // Stores clones of both operands; neither may be null.
  binary_expr(const std::string& op, const expr& left, const expr& right)
      : op_(op), left_(left.clone()), right_(right.clone()) {}
  binary_expr(const binary_expr& other)
      : expr(other), op_(other.op_), left_(other.left_->clone()), right_(other.right_->clone()) {}

  std::string eval() const override {
    return "(" + left_->eval() + ") " + op_ + " (" + right_->eval() + ")";
  }
  void resolve(link& binder) const override {
    left_->resolve(binder);
    right_->resolve(binder);
  }
  const expr& left() const { return *left_; }
  const expr& right() const { return *right_; }

 private:
  std::string op_;
  expr_ptr left_;
  expr_ptr right_;
};

class or_expr final : public binary_expr {
 public:
  or_expr(const expr& left, const expr& right) : binary_expr("or", left, right) {}
  or_expr(const or_expr&) = default;
  std::string eval() const override {
    std::string l = left().eval();
    if (l == "true") return l;
    std::string r = right().eval();
    if (r == "true") return r;
    return "(" + l + ") or (" + r + ")";
  }
  expr* clone() const override { return new or_expr(*this); }
};

class and_expr final : public binary_expr {
 public:
  and_expr(const expr& left, const expr& right) : binary_expr("and", left, right) {}
  and_expr(const and_expr&) = default;
  std::string eval() const override {
    std::string l = left().eval();
    if (l == "true") return right().eval();
    std::string r = right().eval();
    if (r == "true") return l;
    return "(" + l + ") and (" + r + ")";
  }
  expr* clone() const override { return new and_expr(*this); }
};

// A comparison of `field` with a value of type T (long long or wide string).
template <class T>
class oper : public expr {
 public:
  // `field` belongs to a mapping, which lives until the process ends.
  oper(const field_base& field, const T& value, const char* sql_operator)
      : field_(&field),
        value_(value),
        parameter_(detail::make_parameter_name(field.name(), detail::next_parameter_number())),
        operator_(sql_operator) {}
  oper(const oper&) = default;

  std::string eval() const override {
    return std::string(field_->name()) + operator_ + ":" + parameter_;
  }
  void resolve(link& binder) const override {
    if (auto* face = dynamic_cast<typed_value<T>*>(&binder)) {
      T copy = value_;
      face->apply(parameter_.c_str(), copy);
    }
  }
  const std::string& parameter_name() const { return parameter_; }
  const T& value() const { return value_; }
  const field_base& field() const { return *field_; }

 private:
  const field_base* field_;
  T value_;
  std::string parameter_;
  std::string operator_;
};

#define FABRIC_OPL_COMPARISON(NAME, SQL)                                          \
  template <class T>                                                              \
  class NAME final : public oper<T> {                                             \
   public:                                                                        \
    NAME(const field_base& field, const T& value) : oper<T>(field, value, SQL) {} \
    NAME(const NAME&) = default;                                                  \
    expr* clone() const override { return new NAME(*this); }                      \
  };

FABRIC_OPL_COMPARISON(great_eq, ">=")
FABRIC_OPL_COMPARISON(less_eq, "<=")
FABRIC_OPL_COMPARISON(equal, "=")
FABRIC_OPL_COMPARISON(not_equal, "!=")
FABRIC_OPL_COMPARISON(great, ">")
FABRIC_OPL_COMPARISON(less, "<")
#undef FABRIC_OPL_COMPARISON

// Text only: runs the connection's like function (case-insensitive, '%' and
// '_' as wildcards, no escape character).
class like final : public oper<std::wstring> {
 public:
  like(const field_base& field, const std::wstring& value) : oper(field, value, " like ") {}
  like(const like&) = default;
  expr* clone() const override { return new like(*this); }
};

}  // namespace opl
}  // namespace fabric
