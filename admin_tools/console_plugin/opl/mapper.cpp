/*
 * Each mapper rewrites a type and value pair in place into what the store holds, and raises
 * mapper_error for a value it cannot read. All of them call prepare first, so the type is s or i
 * and the value is trimmed from then on. On success a text has become a decimal number and its
 * type i.
 */
#include "admin_tools/console_plugin/opl/mapper.h"

#include <climits>
#include <ctime>
#include <exception>

#include <boost/algorithm/string/trim.hpp>

#include "admin_tools/console_plugin/opl/errors.h"
#include "common_files/exception.h"
#include "include/vigil/time_conv.h"

namespace opl {
namespace mapper {

namespace {

// Checks the type and trims the value.
void prepare(const std::string& type, std::string& value) {
  if (type != "s" && type != "i") throw internal_error("Invalid value type");
  boost::algorithm::trim(value);
}

// The whole text as an int, or false.
bool read_int(const std::string& s, int& out) {
  std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  if (i == s.size()) return false;
  long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    if (v > 2147483648LL) return false;
  }
  if (s[0] == '-') v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

void enum_wrapper::operator()(std::string& type, std::string& value) const {
  prepare(type, value);
  try {
    if (type == "s") {
      value = std::to_string(converter_->get_value(value));
      type = "i";
      return;
    }
    int number = 0;
    if (read_int(value, number)) {
      // Called for its exception: a number without a name ends in the handler below and becomes
      // mapper_error, while a known one leaves the trimmed value as it is.
      converter_->get_name(number);
      return;
    }
  } catch (const std::exception&) {
  }
  throw mapper_error("Invalid enum value: " + value);
}

void mode::operator()(std::string& type, std::string& value) const {
  prepare(type, value);
  unsigned long long number = 0;
  std::size_t digits = 0;
  // The loop ends at the first character outside 0 to 7, so 75x yields 61 and 9 yields no digits
  // at all. Checking the range after every digit keeps number from overflowing however many
  // follow.
  for (; digits < value.size() && value[digits] >= '0' && value[digits] <= '7'; ++digits) {
    number = number * 8 + static_cast<unsigned>(value[digits] - '0');
    if (number > UINT_MAX) throw mapper_error("Invalid file mode: " + value);
  }
  if (digits == 0) throw mapper_error("Invalid file mode: " + value);
  value = std::to_string(number);
  type = "i";
}

void boolean::operator()(std::string& type, std::string& value) const {
  prepare(type, value);
  if (type == "s") {
    if (value == "yes" || value == "true") {
      value = "1";
    } else if (value == "no" || value == "false") {
      value = "0";
    } else {
      throw mapper_error("Invalid boolean value");
    }
    type = "i";
    return;
  }
  if (value != "1" && value != "0") throw mapper_error("Invalid boolean value");
}

date_time::date_time() : now_(static_cast<std::int32_t>(std::time(nullptr))) {}

void date_time::operator()(std::string& type, std::string& value) const {
  prepare(type, value);
  int number = 0;
  // A number is taken as a finished time and kept; other text under type i falls through and is
  // read as a date, with now_ as the reference.
  if (type == "i" && read_int(value, number)) return;
  try {
    value = std::to_string(static_cast<long long>(Vigil::StrToTime(value, now_)));
  } catch (const CommonFiles::Exception& e) {
    throw mapper_error(e.Description());
  }
  type = "i";
}

}  // namespace mapper
}  // namespace opl
