/*
 * Turns the text of a filter query into two flat token lists, the condition in postfix order and
 * the sort clause. The parser constructor widens the text and has spirit_parser::parse empty the
 * lists and run query() of a local definition. The rules call one another by position, while their
 * actions append tokens to the lists of the spirit_parser. An error leaves by exception with the
 * lists perhaps part filled, so they count only after parse returns.
 */
#include "admin_tools/console_plugin/opl/parser.h"

#include <cwctype>
#include <utility>

#include "common_files/conv.h"

namespace opl {

// A recursive-descent form of the grammar in parser.h. Every rule either
// succeeds, returning the position after it, or raises parser_error; the one
// place that backtracks is a bracketed primary whose closing bracket is
// missing, which is then read again as a relation (and so fails on the
// bracket as a missing field). Actions run where the grammar places them and
// are never undone.
struct spirit_parser::definition {
  const std::wstring& text;
  spirit_parser& self;
  // Where the current relation's value starts, prefix and quote included. value() reports its
  // error from here, so s'abc without a closing quote is shown whole.
  std::size_t saved_value = std::wstring::npos;
  int depth = 0;

  std::size_t size() const { return text.size(); }
  wchar_t at(std::size_t i) const { return i < text.size() ? text[i] : L'\0'; }
  static wchar_t lower(wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); }

  [[noreturn]] void fail(parser_error::type type, std::size_t position) const {
    throw parser_error(type, position < size() ? text.substr(position) : std::wstring());
  }

  std::size_t blanks(std::size_t i) const {
    while (at(i) == L' ' || at(i) == L'\t') ++i;
    return i;
  }

  // A keyword or operator at `i`, ignoring case; the position after it or npos.
  std::size_t word(std::size_t i, const wchar_t* w) const {
    for (; *w; ++w, ++i)
      if (i >= size() || lower(text[i]) != *w) return std::wstring::npos;
    return i;
  }

  // ---- actions
  void push(std::wstring token, bool literal = false) {
    // Both lists grow here and nowhere else, which keeps literal_ index for index with expr_.
    self.expr_.push_back(std::move(token));
    self.literal_.push_back(literal);
  }
  void add_token(std::size_t from, std::size_t to) { push(text.substr(from, to - from)); }
  void add_relation_op(std::wstring op) {
    if (op.size() == 2 && op[0] == L'=' && op[1] == L'>') op = L">=";
    if (op.size() == 2 && op[0] == L'=' && op[1] == L'<') op = L"<=";
    if (op[0] == L'L' || op[0] == L'l') op = L"like";
    push(std::move(op));
  }
  void add_type(wchar_t prefix) {
    push(prefix == 0 ? L"?" : (lower(prefix) == L's' ? L"s" : L"i"));
  }
  void add_quoted_value(std::size_t from, std::size_t to) { add_token(from, to); }
  void add_unquoted_value(std::size_t from, std::size_t to) {
    // value() has pushed a type before it knows which form follows. For the unquoted sx that type
    // is s, taken from the first letter, so it is put back to ? before the value goes in.
    self.expr_.back() = L"?";
    push(text.substr(from, to - from), true);
  }
  void rotate_relation() {
    // relation() leaves field, operator, type, value: A == 5 gives A, ==, ?, 5. Swapping the
    // second and the last makes it A, 5, ?, ==. The literal flag has to move with its value.
    std::size_t n = self.expr_.size();
    std::swap(self.expr_[n - 3], self.expr_[n - 1]);
    std::vector<bool>::swap(self.literal_[n - 3], self.literal_[n - 1]);
  }

  // ---- rules
  std::size_t query() {
    std::size_t i = blanks(or_expr(0));
    i = order(i);
    if (i != size()) fail(parser_error::unexpected_text, i);
    return i;
  }

  std::size_t or_expr(std::size_t i) {
    i = blanks(and_expr(i));
    for (;;) {
      std::size_t k = word(i, L"or");
      if (k == std::wstring::npos) return i;
      i = blanks(and_expr(blanks(k)));
      // Pushed after the right operand, so chains group to the left: a or b or c keeps the order a
      // b or c or.
      push(L"or");
    }
  }

  std::size_t and_expr(std::size_t i) {
    i = blanks(primary(i));
    for (;;) {
      std::size_t k = word(i, L"and");
      if (k == std::wstring::npos) return i;
      i = blanks(primary(blanks(k)));
      push(L"and");
    }
  }

  std::size_t primary(std::size_t i) {
    std::size_t open = blanks(i);
    if (at(open) == L'(' && open < size()) {
      // Bounds the recursion and so the stack: with 100 brackets open, the 101st raises
      // field_expected.
      if (depth >= kMaxQueryNesting) fail(parser_error::field_expected, open);
      ++depth;
      std::size_t close = or_expr(open + 1);
      --depth;
      if (at(close) == L')' && close < size()) return blanks(close + 1);
    }
    std::size_t end = relation(i);
    rotate_relation();
    return end;
  }

  std::size_t field(std::size_t i, parser_error::type missing) const {
    if (i >= size() || !std::iswalpha(text[i])) fail(missing, i);
    std::size_t k = i + 1;
    while (k < size() && std::iswalnum(text[k])) ++k;
    return k;
  }

  std::size_t relation(std::size_t i) {
    std::size_t name = blanks(i);
    std::size_t k = field(name, parser_error::field_expected);
    add_token(name, k);
    k = blanks(k);
    // Longer operators stand before their own beginnings: with > tried first, A >=5 would be read
    // as > with the value =5.
    static const wchar_t* const operators[] = {L">=", L"<=", L"=>", L"=<", L"==",
                                               L"!=", L"like", L">", L"<"};
    std::size_t after = std::wstring::npos;
    for (const wchar_t* op : operators) {
      after = word(k, op);
      if (after != std::wstring::npos) break;
    }
    if (after == std::wstring::npos) fail(parser_error::operator_expected, k);
    add_relation_op(text.substr(k, after - k));
    k = blanks(after);
    saved_value = k;
    return blanks(value(k));
  }

  static bool prefix(wchar_t c) { return lower(c) == L's' || lower(c) == L'i'; }

  std::size_t value(std::size_t i) {
    // quoted
    std::size_t q = i;
    wchar_t p = 0;
    if (q < size() && prefix(text[q])) p = text[q++];
    add_type(p);
    if (at(q) == L'\'' && q < size()) {
      std::size_t start = ++q;
      for (;;) {
        // An escaped quote or backslash is stepped over as a pair, so it cannot end the value. A
        // backslash before anything else is an ordinary printable character.
        if (at(q) == L'\\' && q + 1 < size() && (text[q + 1] == L'\'' || text[q + 1] == L'\\'))
          q += 2;
        else if (q < size() && text[q] != L'\'' && std::iswprint(text[q]))
          ++q;
        else
          break;
      }
      if (at(q) == L'\'' && q < size()) {
        add_quoted_value(start, q);
        return q + 1;
      }
    }
    // unquoted
    auto graph = [this](std::size_t k) {
      return k < size() && std::iswgraph(text[k]) && text[k] != L'{' && text[k] != L')';
    };
    // Text that opens like a quoted value but never closes must not pass as an unquoted one, hence
    // the test for a leading quote, or prefix and quote. A quote further in is fine, as in x'y.
    if (!graph(i) || text[i] == L'\'' || (prefix(text[i]) && at(i + 1) == L'\'' && i + 1 < size()))
      fail(parser_error::value_expected, saved_value);
    std::size_t k = i + 1;
    while (graph(k)) ++k;
    add_unquoted_value(i, k);
    return k;
  }

  std::size_t order(std::size_t i) {
    if (at(i) != L'{' || i >= size()) return i;
    std::size_t name = blanks(i + 1);
    std::size_t k = field(name, parser_error::field_expected);
    // Stored before the closing brace is seen. If that is missing, query() fails on the returned
    // position, so parse() never returns normally with a half-read clause.
    self.order_.push_back(text.substr(name, k - name));
    k = blanks(k);
    wchar_t d = lower(at(k));
    if (k >= size() || (d != L'a' && d != L'd')) fail(parser_error::direction_expected, k);
    self.order_.push_back(std::wstring(1, d));
    k = blanks(k + 1);
    // Without its closing brace this is no sort clause: the text is left over.
    if (at(k) != L'}' || k >= size()) return i;
    return blanks(k + 1);
  }
};

void spirit_parser::parse(const std::wstring& text) {
  expr_.clear();
  literal_.clear();
  order_.clear();
  definition d{text, *this};
  d.query();
}

parser::parser(const std::string& query) : impl_(std::make_shared<spirit_parser>()) {
  impl_->parse(CommonFiles::conv::ConvertStringW()(query));
}

namespace {
std::vector<std::string> narrow(const std::vector<std::wstring>& tokens) {
  std::vector<std::string> out;
  out.reserve(tokens.size());
  CommonFiles::conv::ConvertWString convert;
  for (const std::wstring& t : tokens) out.push_back(convert(t));
  return out;
}
}  // namespace

std::vector<std::string> parser::get_expr() const { return narrow(impl_->get_expr()); }
std::vector<std::string> parser::get_order() const { return narrow(impl_->get_order()); }

}  // namespace opl
