// The fuzz targets: one function per parser of outside input, compiled both
// into a libFuzzer program of its own (scripts/fuzz.sh, clang) and into the
// replay test that runs every kept input of fuzz/corpus/<target>/ with the
// ordinary tests (fuzz_replay_test.cpp).
//
// FuzzOne takes any bytes and returns 0. Refusing malformed input with the
// parser's documented error is no finding; a finding is a sanitizer report,
// any other exception escaping, or a broken round trip (parse, write, parse
// must give an equal tree), which Check reports by throwing Finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace fuzz {

// Every target, in one list: the replay test and the build derive theirs.
#define HALVGARD_FUZZ_TARGETS(X) \
  X(binary_container)             \
  X(packet_framing)               \
  X(request_message)              \
  X(ini_container)                \
  X(xml_container)                \
  X(ini_parser)                   \
  X(base64)                       \
  X(base64_stream)                \
  X(utf_conv)                     \
  X(utf_converters)               \
  X(normalyze_xml)                \
  X(trace_config_string)          \
  X(user_query)                   \
  X(filter_text)                  \
  X(sv_config)                    \
  X(app_info)                     \
  X(product_replies)              \
  X(url_validation)               \
  X(mask_matchers)                \
  X(command_line)                 \
  X(sv_command_line)              \
  X(svctl_command_line)           \
  X(subscription_replies)         \
  X(stored_record)                \
  X(binary_event)                 \
  X(subscription_filter)          \
  X(settings_file)                \
  X(settings_values)              \
  X(date_text)                    \
  X(control_commands)             \
  X(xml_event_record)             \
  X(ini_event_record)             \
  X(standin_settings_file)        \
  X(gui_command_line)             \
  X(display_lock_suffix)          \
  X(bl_replies)                   \
  X(gui_stored_events)            \
  X(standin_requests)             \
  X(registry_rows)                \
  X(supervisor_replies)           \
  X(event_storage_replies)        \
  X(parse_error_quote)            \
  X(event_dispatch)               \
  X(watchdog_links)               \
  X(app_info_lookups)             \
  X(event_log_pages)              \
  X(settings_forms)               \
  X(product_answers)              \
  X(async_answers)                \
  X(gui_events)                   \
  /* every target ends its line with a backslash */

#define HALVGARD_FUZZ_DECLARE(name)                               \
  namespace name {                                                \
  int FuzzOne(const std::uint8_t* data, std::size_t size);        \
  }
HALVGARD_FUZZ_TARGETS(HALVGARD_FUZZ_DECLARE)
#undef HALVGARD_FUZZ_DECLARE

// A property of the code under test that an input broke.
class Finding : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Throws Finding with `what` when `condition` is false.
inline void Check(bool condition, const std::string& what) {
  if (!condition) throw Finding(what);
}

// Switches the process to the C.UTF-8 locale on the first call: the text
// conversions follow LC_CTYPE, and a fixed one keeps every run comparable.
void UseUtf8Locale();

// Hands out the input front to back; past its end every read gives zeros.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}

  std::size_t Left() const { return left_; }
  std::uint8_t Byte() {
    if (left_ == 0) return 0;
    --left_;
    return *data_++;
  }
  template <class T>
  T Number() {
    T value{};
    for (std::size_t i = 0; i < sizeof(T); ++i)
      value = static_cast<T>((static_cast<unsigned long long>(value) << 8) | Byte());
    return value;
  }
  // Up to `max` bytes, as many as the next byte says.
  std::string Bytes(std::size_t max) {
    std::size_t n = Byte();
    if (n > max) n = max;
    if (n > left_) n = left_;
    std::string out(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    left_ -= n;
    return out;
  }
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(data_), left_);
    data_ += left_;
    left_ = 0;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

}  // namespace fuzz
