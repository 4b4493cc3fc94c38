// One trace line being written: collects text and, when it ends, hands one
// TraceRecord to the sink.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "spoor/trace_level.h"

namespace spoor {

class ITraceSink;

namespace detail {

// Appends one value to a line's text: the standard stream output (following
// the manipulators already applied), enumerations as their number.
template <class T>
struct StreamWriter {
  static void Write(std::ostream& out, const T& value) {
    if constexpr (std::is_enum_v<T>)
      out << +static_cast<std::underlying_type_t<T>>(value);
    else
      out << value;
  }
};

// A character array: up to its terminating zero, and never past its end.
template <std::size_t N>
struct StreamWriter<char[N]> {
  static void Write(std::ostream& out, const char (&value)[N]) {
    out << std::string_view(value, ::strnlen(value, N));
  }
};

// A pointer to text: up to the terminating zero; nothing when null.
template <>
struct StreamWriter<const char*> {
  static void Write(std::ostream& out, const char* value) {
    if (value) out << value;
  }
};
template <>
struct StreamWriter<char*> {
  static void Write(std::ostream& out, const char* value) {
    if (value) out << value;
  }
};

// 1 or 0, whatever manipulators were applied.
template <>
struct StreamWriter<bool> {
  static void Write(std::ostream& out, bool value) { out << (value ? '1' : '0'); }
};

// Wide text, converted to narrow text through the locale; a character the
// locale cannot encode is written as "?", so a statement never throws.
template <>
struct StreamWriter<std::wstring> {
  static void Write(std::ostream& out, const std::wstring& value);
};

}  // namespace detail

class TraceStream {
 public:
  // A new, empty text for a line of `level` in `category`. A null sink
  // writes nothing.
  TraceStream(const std::string& category, std::shared_ptr<ITraceSink> sink,
              TraceLevel::Enum level, unsigned long process_id, unsigned long thread_id);
  // The copy shares the text: whichever copy ends first writes the line, the
  // others then find it empty.
  TraceStream(const TraceStream& other);
  // Ends this stream's line first, then copies as above.
  TraceStream& operator=(const TraceStream& other);
  // Ends the line: when text was collected, one record goes to the sink's
  // Write. What Write throws is swallowed (the line is lost).
  ~TraceStream();

  TraceLevel::Enum Level() const;
  std::ostringstream& Stream();

  // Appends `value` unless the level is Unknown.
  template <class T>
  TraceStream& operator<<(const T& value) {
    if (Level() != TraceLevel::Unknown) detail::StreamWriter<T>::Write(Stream(), value);
    return *this;
  }

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Manipulators. Those that only change formatting (std::hex, std::setw, ...)
// apply whatever the level; those that write (std::endl, ...) only when the
// level is not Unknown, which collects no text.
TraceStream& operator<<(TraceStream& stream, std::ios_base& (*manipulator)(std::ios_base&));
TraceStream& operator<<(TraceStream& stream, std::ios& (*manipulator)(std::ios&));
TraceStream& operator<<(TraceStream& stream, std::ostream& (*manipulator)(std::ostream&));
TraceStream& operator<<(TraceStream& stream,
                        std::ostringstream& (*manipulator)(std::ostringstream&));

}  // namespace spoor
