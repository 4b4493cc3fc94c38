// Fuzz target: an object-store filter text (it arrives in the event-storage
// commands) through the wide parser, the expression and order builders, and
// the narrow parser the query converter checks its output with. A text that
// is not a filter ends in ParseErrorException or an object-store error; any
// other exception, crash or sanitizer report is a fault.
#include "fuzz/fuzz_target.h"
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Loom/opl/filter.h"
#include "common_files/conv.h"

namespace fuzz::filter_text {
namespace {

struct Row : fabric::opl::persistent<Row> {
  long long Date = 0, TaskId = 0;
  std::wstring Name;
  std::string Host;
};
struct Schema : fabric::opl::schema<Schema> {
  Schema() {
    fabric::opl::table<Row, Schema>("T", this)
        .field(&Row::Date, "Date", true)
        .field(&Row::TaskId, "TaskId", false)
        .field(&Row::Name, "Name", false)
        .field(&Row::Host, "Host", false);
  }
};

}  // namespace
}  // namespace fuzz::filter_text

namespace fuzz::filter_text {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)locale;
  std::string narrow(reinterpret_cast<const char*>(data), size);
  std::wstring text = CommonFiles::conv::ConvertStringW()(narrow);
  try {
    Loom::OPL::ExprP e = Loom::OPL::BuildExpression<Row, Schema>(text);
    if (e) e->eval();
  } catch (const Loom::OPL::ParseErrorException&) {
  }
  // The order clause wherever a filter would end.
  Loom::OPL::DefaultBuilder<Row, Schema> builder;
  fabric::opl::flt::parser<wchar_t> p(text.data(), text.size());
  auto filter = p.parse_group(0, &builder.stack());
  fabric::opl::flt::token_stack<wchar_t> order;
  if (p.parse_order_item(filter.stop, order).match) {
    try {
      builder.make_order(order);
    } catch (const fabric::Error&) {
    }
  }
  fabric::opl::flt::parser<char> check(narrow.data(), narrow.size());
  check.parse_group(0, nullptr);
  return 0;
}

}  // namespace fuzz::filter_text
