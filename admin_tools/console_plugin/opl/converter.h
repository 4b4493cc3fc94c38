// Translation of a parsed user query into the object store's filter text,
// through a field map:
//
//   TaskId == 5 and Name like 'ab%'  ->  ((Name like s'ab%')and(TaskId == i'5'))
//   ... {Date D}                      ->  ...{Date d}
//
// Each field_info names a field of the store, the names and aliases a user
// may write for it (ignoring case), whether it holds texts or integers, and
// optionally a mapper that rewrites what the user wrote (an enumeration name,
// yes/no, a file mode, a date) into what the store holds. A name shared by
// several entries becomes an "or" of those that accept the value.
//
// Values are written into the filter text as quoted terms: every quote and
// backslash of a value's meaning is escaped, so no value can change the
// structure of the filter. A quoted value keeps the escapes the user wrote;
// an unquoted value means its characters literally.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "admin_tools/console_plugin/opl/errors.h"
#include "admin_tools/console_plugin/opl/parser.h"

namespace opl {

// Rewrites a value: (type "s" or "i", value). Raises mapper_error or
// internal_error.
using mapper_function = std::function<void(std::string& type, std::string& value)>;

// A handle to one shared field description; copies share it.
class field_info {
 public:
  struct impl {
    std::string name;
    std::vector<std::string> aliases;
    mapper_function mapper;
    bool string = true;
  };

  explicit field_info(const std::string& name);

  field_info& alias(const std::string& name);
  field_info& set_aliases(const std::vector<std::string>& aliases);
  field_info& mapper(const mapper_function& m);
  field_info& string_type();
  field_info& int_type();

  const std::string& get_name() const { return impl_->name; }
  const std::vector<std::string>& get_aliases() const { return impl_->aliases; }
  const mapper_function& get_mapper() const { return impl_->mapper; }
  bool is_string() const { return impl_->string; }

 private:
  std::shared_ptr<impl> impl_;
};

// Equal names and equal alias lists; mapper and kind are not compared.
bool operator==(const field_info& a, const field_info& b);

class converter {
 public:
  converter() = default;

  // Adds a copy with its aliases lower-cased, sorted and unique, unless an
  // equal entry is there already (which then keeps its own mapper and kind).
  void add_field_info(const field_info& info);

  // The filter text of a parsed query, checked with the object store's filter
  // parser. Raises converter_error, mapper_error or internal_error.
  std::string convert(const parser& p) const;

 private:
  struct token_stack;

  std::string convert_expr(token_stack& tokens) const;
  std::string convert_order(const std::vector<std::string>& tokens) const;
  void do_expr(token_stack& tokens, std::string& out, int depth) const;
  void do_and_expr(token_stack& tokens, std::string& out, int depth) const;
  void do_or_expr(token_stack& tokens, std::string& out, int depth) const;
  void do_relational_expr(const std::string& op, const std::string& type,
                          const std::string& value, bool literal, const std::string& field,
                          std::string& out) const;
  std::string do_relational_expr_impl(const field_info& entry, const std::string& op,
                                      const std::string& type, const std::string& value,
                                      bool literal) const;
  std::vector<const field_info*> find(const std::string& name) const;

  std::vector<field_info> fields_;
};

// Passes when the text begins with a complete bracketed condition of the
// object store's filter syntax; raises internal_error "Couldn't parse the
// expression with the original opl parser" otherwise.
void validate(const std::string& filter);

// A value's meaning from its escaped form: each backslash makes the next
// character literal, an unescaped quote ends it, a trailing backslash is
// dropped.
std::string unescape(const std::string& value);
// The escaped form: a backslash before every quote and backslash.
std::string escape(const std::string& value);

}  // namespace opl
