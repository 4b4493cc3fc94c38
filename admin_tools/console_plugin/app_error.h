// The control tool's one user-facing exception.
//
// Every failure of a command reaches the user as an application_error: the
// tool's own code raises it with a message of its own, and every foreign
// exception is converted into one (exception_mappers.h). Besides the message
// it carries where the failure happened and which exception was thrown first,
// for the debug lines of the error report (error_report.h).
#pragma once

#include <exception>
#include <string>
#include <typeinfo>

class application_error : public virtual std::exception {
 public:
  // Capacity of the message buffer, terminating NUL included: messages are 1
  // to kMessageCapacity - 1 characters; a longer one keeps its first
  // kMessageCapacity - 4 characters followed by "...".
  static constexpr unsigned kMessageCapacity = 256;

  struct context {
    // `file` must not be null; "Unknown" stands in when no source file can be
    // named. `type` is null when no other exception caused the error.
    context(const char* file, unsigned int line, const std::type_info* type, std::string info);

    std::string file;
    unsigned int line;
    const std::type_info* exception_type;
    std::string info;
  };

  // `message` must not be empty.
  application_error(const std::string& message, const context& origin);
  application_error(const char* message, const context& origin);
  application_error(const application_error& other) = default;
  application_error& operator=(const application_error& other) = default;
  ~application_error() override = default;

  const char* what() const noexcept override { return message_; }
  const context& details() const { return origin_; }

  // True when the message has been shown already (the report then prints only
  // the warnings and the debug lines).
  bool special() const { return is_special_; }
  application_error& special(bool value) {
    is_special_ = value;
    return *this;
  }

 private:
  void init_msg(const char* message);

  char message_[kMessageCapacity];
  context origin_;
  bool is_special_ = false;
};

// The context of an error that the tool raises itself, at the raising line.
#define APP_ERROR_CONTEXT() ::application_error::context(__FILE__, __LINE__, nullptr, std::string())
