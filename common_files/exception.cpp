/*
 * Builds the records and texts of the exception classes. The constructors copy the throw position
 * and the captured frames; what() joins them into a buffer held by the object, so its pointer is
 * good until the next what() on that object or its end. System errors first build the plain
 * exception and then extend its description through init(), which takes the text from GetErrnoMsg.
 * The enumeration errors build their text in the same way but carry no position or frames.
 */
#include "common_files/exception.h"

#include <execinfo.h>

#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sstream>

namespace CommonFiles {

namespace bt {

int Backtrace::GetBacktrace(void** frames, int capacity) { return ::backtrace(frames, capacity); }

std::vector<void*> Capture() {
  std::vector<void*> frames(kBacktraceFrames, nullptr);
  // With 7 frames found the vector shrinks from 20 slots to 7; a deeper stack keeps its innermost
  // 20. A negative count must not reach resize, where it would turn into a huge size.
  int n = Backtrace::GetBacktrace(frames.data(), kBacktraceFrames);
  frames.resize(n > 0 ? n : 0);
  return frames;
}

}  // namespace bt

// Null names become empty strings, since a std::string must not be built from a null pointer.
Exception::Exception(const std::string& description, const char* function, const char* file,
                     int line, const std::vector<void*>& backtrace)
    : description_(description),
      file_(file ? file : ""),
      line_(line),
      function_(function ? function : ""),
      backtrace_(backtrace) {}

// File, function and frames stay empty and the line stays 0.
Exception::Exception(const char* description) : description_(description ? description : "") {}

Exception::Exception(const std::string& description) : description_(description) {}

const char* Exception::what() const noexcept {
  // An exception leaving a noexcept function would end the program. When the first call fails
  // here, the caller gets an empty string, not null.
  try {
    std::ostringstream out;
    out << "Exception() " << description_ << "  " << function_ << " at " << file_ << ":" << line_;
    out << " Backtrace: ";
    for (void* frame : backtrace_) out << "[" << frame << "] ";
    what_ = out.str();
  } catch (...) {
    // Allocation failure: keep whatever text was built before.
  }
  return what_.c_str();
}

SystemException::SystemException(const std::string& description, int error,
                                 const char* function, const char* file, int line,
                                 const std::vector<void*>& backtrace)
    : Exception(description, function, file, line, backtrace), errno_(error) {
  // Runs in the body because init() reads errno_, which is set by then.
  init();
}

SystemException::SystemException(const std::string& description, const char* function,
                                 const char* file, int line,
                                 const std::vector<void*>& backtrace)
    : Exception(description, function, file, line, backtrace), errno_(errno) {
  init();
}

SystemException::SystemException(const char* description, int error)
    : Exception(description), errno_(error) {
  init();
}

// Call it once per object, as each call appends again. "open failed" with 13 becomes "open
// failed:Permission denied:13", and what() shows the longer text too.
void SystemException::init() {
  error_message_ = Util::GetErrnoMsg(errno_);
  description_ += ":" + error_message_ + ":" + std::to_string(errno_);
}

namespace Ipc {

Exception::Exception(const std::string& description, int error, const char* function,
                     const char* file, int line, const std::vector<void*>& backtrace)
    : SystemException(description, error, function, file, line, backtrace) {}

// errno is read as an argument, so this goes through the base constructor that takes an explicit
// number.
Exception::Exception(ExceptionReason::Type reason, const std::string& description,
                     const char* function, const char* file, int line,
                     const std::vector<void*>& backtrace)
    : SystemException(description, errno, function, file, line, backtrace), reason_(reason) {}

}  // namespace Ipc

namespace Util {

namespace {
// Room for any of the C library's texts (the longest are under 60 bytes)
// and an unknown number's.
constexpr std::size_t kErrnoTextBytes = 256;
}  // namespace

// The returned string copies the text, so it outlives the local buffer.
std::string GetErrnoMsg(int error) {
  char buffer[kErrnoTextBytes] = {};
  // The GNU strerror_r may return a static text instead of filling buffer.
  return ::strerror_r(error, buffer, sizeof buffer);
}

// The check is gone in builds with NDEBUG. These errors do not derive from CommonFiles::Exception,
// so a handler for that type does not catch them.
EnumException::EnumException(const std::string& enum_name) : enum_name_(enum_name) {
  assert(!enum_name.empty() && "Empty enum name");
}

ItemToStringEnumError::ItemToStringEnumError(int item_id, const std::string& enum_name)
    : EnumException(enum_name), item_id_(item_id) {}

const char* ItemToStringEnumError::what() const noexcept {
  try {
    what_ = "Cannot find description for " + std::to_string(item_id_) + " in enum " +
            GetEnumName();
  } catch (...) {
  }
  return what_.c_str();
}

StringToItemEnumError::StringToItemEnumError(const std::string& item_name,
                                             const std::string& enum_name)
    : EnumException(enum_name), item_name_(item_name) {}

const char* StringToItemEnumError::what() const noexcept {
  try {
    // The quotes keep an empty name visible, as ''.
    what_ = "Cannot find value for string '" + item_name_ + "' in enum " + GetEnumName();
  } catch (...) {
  }
  return what_.c_str();
}

}  // namespace Util
}  // namespace CommonFiles
