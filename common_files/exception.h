// The common library's exception family.
//
// Every throw site records the throwing function's signature, the source file
// and line and up to kBacktraceFrames raw return addresses; CF_THROW does that
// in one place so call sites stay one line long.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace CommonFiles {

namespace bt {

// Number of return addresses kept by an exception.
inline constexpr int kBacktraceFrames = 20;

struct Backtrace {
  // Stores up to `capacity` return addresses of the calling thread into
  // `frames`; returns how many were stored.
  static int GetBacktrace(void** frames, int capacity);
  // One line per frame, "[0x%08x] in %20s %s\n" (address, module, raw
  // symbol) or "[0x%08x] unknown\n", plus the demangled name on a line of its
  // own when it has one; cut at the end of the buffer. Returns the bytes
  // written. Async-signal tolerant: no allocation beyond the demangler's.
  static int GetBacktraceSymbols(void* const* frames, int count, char* buffer, int size);
};

// The throw convention: a vector of kBacktraceFrames slots, filled and shrunk
// to the frames actually found.
std::vector<void*> Capture();

}  // namespace bt

class Exception : public std::exception {
 public:
  Exception(const std::string& description, const char* function, const char* file, int line,
            const std::vector<void*>& backtrace);
  explicit Exception(const char* description);
  explicit Exception(const std::string& description);
  ~Exception() override = default;

  // Rebuilt on every call: "Exception() <description>  <function> at <file>:<line>
  // Backtrace: [0x...] ...".
  const char* what() const noexcept override;

  const char* Description() const { return description_.c_str(); }
  const char* File() const { return file_.c_str(); }
  int Line() const { return line_; }
  const char* Function() const { return function_.c_str(); }
  const std::vector<void*>& Backtrace() const { return backtrace_; }

 protected:
  std::string description_;
  std::string file_;
  int line_ = 0;
  std::string function_;
  std::vector<void*> backtrace_;
  mutable std::string what_;
};

// Adds an operating-system error number; the description ends with
// ":<text of the error>:<number>".
class SystemException : public Exception {
 public:
  SystemException(const std::string& description, int error, const char* function,
                  const char* file, int line, const std::vector<void*>& backtrace);
  // The error number is errno at construction.
  SystemException(const std::string& description, const char* function, const char* file,
                  int line, const std::vector<void*>& backtrace);
  SystemException(const char* description, int error);

  int ErrorNumber() const { return errno_; }
  const std::string& ErrorMessage() const { return error_message_; }

 private:
  void init();

  std::string error_message_;
  int errno_ = 0;
};

namespace Ipc {

struct ExceptionReason {
  enum Type {
    CallFailed = 0,
    Timeout = 1,
  };
};

class Exception : public SystemException {
 public:
  // Reason CallFailed.
  Exception(const std::string& description, int error, const char* function, const char* file,
            int line, const std::vector<void*>& backtrace);
  // The error number is errno at construction.
  Exception(ExceptionReason::Type reason, const std::string& description, const char* function,
            const char* file, int line, const std::vector<void*>& backtrace);

  ExceptionReason::Type Reason() const { return static_cast<ExceptionReason::Type>(reason_); }

 private:
  int reason_ = ExceptionReason::CallFailed;
};

}  // namespace Ipc

namespace Util {

// The system's text for an error number, safe from any thread (strerror_r
// in its GNU form; strerror's static buffer is not). The one helper of the
// tree for this text: "Unknown error <n>" for a number the system does not
// know.
std::string GetErrnoMsg(int error);

// Errors of the enumeration name tables. `enum_name` names the enumeration
// type and must not be empty.
class EnumException : public virtual std::exception {
 public:
  explicit EnumException(const std::string& enum_name);
  const std::string& GetEnumName() const { return enum_name_; }

 private:
  std::string enum_name_;
};

// A number without a name: "Cannot find description for <id> in enum <name>".
class ItemToStringEnumError : public EnumException {
 public:
  ItemToStringEnumError(int item_id, const std::string& enum_name);
  int GetItemId() const { return item_id_; }
  const char* what() const noexcept override;

 private:
  int item_id_;
  mutable std::string what_;
};

// A name without a number: "Cannot find value for string '<name>' in enum <enum>".
class StringToItemEnumError : public EnumException {
 public:
  StringToItemEnumError(const std::string& item_name, const std::string& enum_name);
  const std::string& GetItemName() const { return item_name_; }
  const char* what() const noexcept override;

 private:
  std::string item_name_;
  mutable std::string what_;
};

}  // namespace Util
}  // namespace CommonFiles

// Throws `Type(args..., function, file, line, backtrace)`.
#define CF_THROW(Type, ...) \
  throw Type(__VA_ARGS__, __PRETTY_FUNCTION__, __FILE__, __LINE__, ::CommonFiles::bt::Capture())
