// Fuzz target: a user filter query through the parser and the converter (with
// a field map that uses every mapper), then the converter's output through
// the object store's filter text parser. Bad queries end in opl::error; any
// other exception, crash or sanitizer report is a fault.
#include "fuzz/fuzz_target.h"
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Loom/opl/filter.h"
#include "admin_tools/console_plugin/opl/converter.h"
#include "admin_tools/console_plugin/opl/mapper.h"
#include "common_files/conv.h"

namespace fuzz::user_query {
namespace {

struct Row : fabric::opl::persistent<Row> {
  long long TaskId = 0, Date = 0, Mode = 0, Flag = 0, Level = 0;
  std::wstring Name, Name2;
};
struct Schema : fabric::opl::schema<Schema> {
  Schema() {
    fabric::opl::table<Row, Schema>("T", this)
        .field(&Row::TaskId, "TaskId", false)
        .field(&Row::Date, "Date", false)
        .field(&Row::Mode, "Mode", false)
        .field(&Row::Flag, "Flag", false)
        .field(&Row::Level, "Level", false)
        .field(&Row::Name, "Name", false)
        .field(&Row::Name2, "Name2", false);
  }
};

// A table of the digits 0 to 4, as an enumeration.
struct Digits {
  enum Type : int { Zero, One, Two, Three, Four };
  static Type GetTypeValue(const std::string& name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '4') return Type(name[0] - '0');
    throw std::runtime_error("unknown");
  }
  static std::string GetTypeName(Type t) {
    if (t < Zero || t > Four) throw std::runtime_error("unknown");
    return std::string(1, char('0' + t));
  }
};

const opl::converter& Converter() {
  static const opl::converter c = [] {
    opl::converter c;
    c.add_field_info(opl::field_info("TaskId").int_type().alias("taskid").alias("id"));
    c.add_field_info(opl::field_info("Date").int_type().mapper(opl::mapper::date_time(1300000000)));
    c.add_field_info(opl::field_info("Mode").mapper(opl::mapper::mode()));
    c.add_field_info(opl::field_info("Flag").int_type().mapper(opl::mapper::boolean()));
    c.add_field_info(opl::field_info("Level").mapper(opl::mapper::enum_wrapper::create<Digits>()));
    c.add_field_info(opl::field_info("Name").alias("name").alias("text"));
    c.add_field_info(opl::field_info("Name2").alias("text").alias("id"));
    return c;
  }();
  return c;
}

}  // namespace
}  // namespace fuzz::user_query

namespace fuzz::user_query {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  static const bool locale = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)locale;
  std::string query(reinterpret_cast<const char*>(data), size);
  std::string filter;
  try {
    filter = Converter().convert(opl::parser(query));
  } catch (const opl::error&) {
    return 0;
  }
  // What the converter writes, the object store reads.
  try {
    std::wstring wide = CommonFiles::conv::ConvertStringW()(filter);
    Loom::OPL::BuildExpression<Row, Schema>(wide);
  } catch (const Loom::OPL::ParseErrorException& e) {
    // Only a value the store cannot read as a number may fail here.
    if (std::string(e.Description()).find("ston()") == std::string::npos) std::abort();
  }
  return 0;
}

}  // namespace fuzz::user_query
