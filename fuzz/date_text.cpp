// Fuzz target: the date and time texts of the command line (--from, --to),
// read against a fixed reference time and in both day-end modes. A text that
// reads must survive writing and reading again: the time written back as
// text reads to a time that writes the same text.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "common_files/exception.h"
#include "include/vigil/time_conv.h"

namespace fuzz::date_text {

namespace {

// 2026-12-17 04:00:00 UTC: a fixed "now" keeps every run comparable.
constexpr time_t kReference = 1797480000;

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const bool end_of_day : {false, true}) {
    time_t read = 0;
    try {
      read = Vigil::StrToTime(text, kReference, end_of_day);
    } catch (const CommonFiles::Exception&) {
      continue;  // refused with its message
    }
    const std::string written = Vigil::TimeToStr(read, false);
    const time_t again = Vigil::StrToTime(written, kReference);
    Check(Vigil::TimeToStr(again, false) == written,
          "\"" + text + "\" reads as " + written + ", which reads as another time");
  }
  return 0;
}

}  // namespace fuzz::date_text
