/*
 * Turns the token list of a parsed query into the object store's filter text by walking it from
 * its end. The list is in postfix form: an operator comes out first, then its right operand, then
 * its left, so the operands of and/or are written in the reverse of the user's order. Relations
 * and the sort clause look their fields up in the map filled by add_field_info, which must
 * therefore run before convert. The sort clause is appended after the condition, and the finished
 * text goes through validate before it is returned.
 */
#include "admin_tools/console_plugin/opl/converter.h"

#include <algorithm>
#include <climits>
#include <locale>

#include "fabric/opl/filter_parser.h"

namespace opl {

namespace {

// Compared character by character, each lower-cased in the global locale.
bool iequal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  std::locale loc;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(a[i], loc) != std::tolower(b[i], loc)) return false;
  return true;
}

std::string lower(std::string s) {
  std::locale loc;
  for (char& c : s) c = std::tolower(c, loc);
  return s;
}

// One signed 32-bit decimal integer and nothing else.
bool is_int32(const std::string& s) {
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // Checked after every digit, so v cannot overflow however long the text is. 2147483648 itself
    // gets through here because it is valid after a '-'; the last line refuses it when there is
    // none.
    if (v > 2147483648LL) return false;
  }
  return s[0] == '-' ? true : v <= INT_MAX;
}

std::string invalid_integer(const std::string& value) {
  return "Invalid integer value '" + value + "'";
}

}  // namespace

std::string unescape(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\'') break;
    if (c == '\\') {
      if (++i == value.size()) break;
      c = value[i];
    }
    out += c;
  }
  return out;
}

std::string escape(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// ---------------------------------------------------------------- field_info

field_info::field_info(const std::string& name) : impl_(std::make_shared<impl>()) {
  impl_->name = name;
}
field_info& field_info::alias(const std::string& name) {
  impl_->aliases.push_back(name);
  return *this;
}
field_info& field_info::set_aliases(const std::vector<std::string>& aliases) {
  impl_->aliases = aliases;
  return *this;
}
field_info& field_info::mapper(const mapper_function& m) {
  impl_->mapper = m;
  return *this;
}
field_info& field_info::string_type() {
  impl_->string = true;
  return *this;
}
field_info& field_info::int_type() {
  impl_->string = false;
  return *this;
}

bool operator==(const field_info& a, const field_info& b) {
  return a.get_name() == b.get_name() && a.get_aliases() == b.get_aliases();
}

// ---------------------------------------------------------------- converter

// The condition tokens read from their end, with the literal flag of each.
struct converter::token_stack {
  std::vector<std::string> tokens;
  std::vector<bool> literal;

  bool empty() const { return tokens.empty(); }
  bool pop(std::string& token, bool* is_literal = nullptr) {
    if (tokens.empty()) return false;
    token = std::move(tokens.back());
    tokens.pop_back();
    // After the pop, tokens.size() is the index of the token just taken. The flags are not popped
    // along, and a flag list shorter than the tokens reads as not literal.
    if (is_literal) *is_literal = literal.size() > tokens.size() && literal[tokens.size()];
    return true;
  }
};

void converter::add_field_info(const field_info& info) {
  // A new field_info is built because copying the handle would share the caller's description:
  // rewriting the aliases here would alter the caller's own, and the caller's later edits would
  // reach the converter.
  field_info copy(info.get_name());
  std::vector<std::string> aliases;
  for (const std::string& a : info.get_aliases()) aliases.push_back(lower(a));
  std::sort(aliases.begin(), aliases.end());
  aliases.erase(std::unique(aliases.begin(), aliases.end()), aliases.end());
  copy.set_aliases(aliases).mapper(info.get_mapper());
  if (info.is_string())
    copy.string_type();
  else
    copy.int_type();
  if (std::find(fields_.begin(), fields_.end(), copy) == fields_.end()) fields_.push_back(copy);
}

// The pointers lead into fields_, so they hold until the next add_field_info. An entry with
// aliases is matched by these alone: Date with the sole alias when would not answer to Date.
std::vector<const field_info*> converter::find(const std::string& name) const {
  std::vector<const field_info*> found;
  for (const field_info& f : fields_) {
    bool match = f.get_aliases().empty()
                     ? iequal(name, f.get_name())
                     : std::any_of(f.get_aliases().begin(), f.get_aliases().end(),
                                   [&](const std::string& a) { return iequal(name, a); });
    if (match) found.push_back(&f);
  }
  return found;
}

std::string converter::convert(const parser& p) const {
  token_stack tokens{p.get_expr(), p.literal_values()};
  std::string result = convert_expr(tokens);
  std::vector<std::string> order = p.get_order();
  if (!order.empty()) result += convert_order(order);
  validate(result);
  return result;
}

std::string converter::convert_expr(token_stack& tokens) const {
  std::string out;
  do_expr(tokens, out, 0);
  if (!tokens.empty()) throw internal_error("corrupted stack: too much data");
  return out;
}

// Consumes exactly the tokens of one condition, which lets the and/or helpers call it twice in a
// row for their right and left operands. For TaskId == 5 the pops give ==, the type, 5 and TaskId,
// in that order.
void converter::do_expr(token_stack& tokens, std::string& out, int depth) const {
  // The parser bounds bracket nesting but not chains of and/or, which nest
  // here; the object store would refuse a deeper filter anyway.
  if (depth > fabric::opl::flt::kMaxFilterNesting - 2)
    throw converter_error("The query is too complex");
  std::string token;
  if (!tokens.pop(token)) throw internal_error("corrupted stack: could not read expression");
  out += "(";
  if (token == "or") {
    do_or_expr(tokens, out, depth);
  } else if (token == "and") {
    do_and_expr(tokens, out, depth);
  } else {
    std::string type, value, field;
    bool literal = false;
    if (!tokens.pop(type))
      throw internal_error("corrupted stack: could not read a type of the right operand");
    if (!tokens.pop(value, &literal))
      throw internal_error("corrupted stack: could not read a value of the right operand");
    if (!tokens.pop(field))
      throw internal_error("corrupted stack: could not read a value of the left operand");
    do_relational_expr(token, type, value, literal, field, out);
  }
  out += ")";
}

void converter::do_and_expr(token_stack& tokens, std::string& out, int depth) const {
  do_expr(tokens, out, depth + 1);
  out += "and";
  do_expr(tokens, out, depth + 1);
}

void converter::do_or_expr(token_stack& tokens, std::string& out, int depth) const {
  do_expr(tokens, out, depth + 1);
  out += "or";
  do_expr(tokens, out, depth + 1);
}

void converter::do_relational_expr(const std::string& op, const std::string& type,
                                   const std::string& value, bool literal,
                                   const std::string& field, std::string& out) const {
  std::vector<const field_info*> entries = find(field);
  if (entries.empty()) throw converter_error("Unknown field: " + field);
  // A single entry lets its own error through, so the user sees for example Invalid integer value
  // 'abc'. With several entries a refusal just removes that entry from the or.
  if (entries.size() == 1) {
    out += do_relational_expr_impl(*entries.front(), op, type, value, literal);
    return;
  }
  std::vector<std::string> texts;
  for (const field_info* e : entries) {
    try {
      texts.push_back(do_relational_expr_impl(*e, op, type, value, literal));
    } catch (const error&) {
    }
  }
  if (texts.empty()) throw converter_error("Invalid value '" + value + "'");
  if (texts.size() == 1) {
    out += texts.front();
    return;
  }
  out += "(" + texts.front() + ")";
  for (std::size_t i = 1; i < texts.size(); ++i) out += "or(" + texts[i] + ")";
}

std::string converter::do_relational_expr_impl(const field_info& entry, const std::string& op,
                                               const std::string& type,
                                               const std::string& value, bool literal) const {
  std::string out = entry.get_name() + " " + op + " ";
  if (entry.get_mapper()) {
    // A type of ? takes the entry's kind; a type the user wrote is kept. Hence High is refused for
    // an integer entry, while s'High' reaches its mapper.
    std::string t = type == "?" ? (entry.is_string() ? "s" : "i") : type;
    if (!t.empty() && t[0] == 'i' && !is_int32(value)) throw converter_error(invalid_integer(value));
    // The mapper works on the meaning, not the escaped form, and may change both type and text, so
    // the result is escaped anew and written with the type it left in t.
    std::string meaning = literal ? value : unescape(value);
    entry.get_mapper()(t, meaning);
    return out + t + "'" + escape(meaning) + "'";
  }
  // Without a mapper the written type gives way to the entry's kind: TaskId == s'12' becomes
  // i'12'. Escaping is reserved for literal values, since a second pass over it\'s would put a
  // backslash before the existing one and change the meaning.
  if (!entry.is_string() && !is_int32(value)) throw converter_error(invalid_integer(value));
  // A quoted value is already in escaped form; an unquoted one is literal.
  return out + (entry.is_string() ? "s" : "i") + "'" + (literal ? escape(value) : value) + "'";
}

std::string converter::convert_order(const std::vector<std::string>& order) const {
  std::vector<std::string> tokens = order;
  if (tokens.empty()) throw internal_error("corrupted stack: could not read a field name");
  std::string direction = tokens.back();
  tokens.pop_back();
  if (tokens.empty()) throw internal_error("corrupted stack: could not read a field name");
  std::string name = tokens.back();
  tokens.pop_back();
  std::vector<const field_info*> entries = find(name);
  if (entries.empty()) throw converter_error("Unknown field: " + name);
  if (!tokens.empty()) throw internal_error("corrupted stack: too much data");
  // With several fields behind the name there is no single one to sort by, so the clause is left
  // out and the condition stands alone.
  if (entries.size() > 1) return std::string();
  return "{" + entries.front()->get_name() + " " + direction + "}";
}

void validate(const std::string& filter) {
  fabric::opl::flt::parser<char> p(filter.data(), filter.size());
  if (!p.parse_group(0, nullptr).match)
    throw internal_error("Couldn't parse the expression with the original opl parser");
}

}  // namespace opl
