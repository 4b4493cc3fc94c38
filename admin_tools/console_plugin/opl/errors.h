// Errors of the user filter query language. Every one derives from
// opl::error; callers show parser_error through get_code() and where(), and
// converter_error and mapper_error through msg(), which is meant for the user.
#pragma once

#include <exception>
#include <string>

namespace opl {

class error : public virtual std::exception {
 public:
  const char* what() const noexcept override { return "OPL query filter error"; }
};

class parser_error : public error {
 public:
  // Where a parse stopped:
  //   0 a field name was expected, 1 an operator, 2 a value,
  //   3 text is left over after a complete query, 4 a sort direction.
  enum type { field_expected = 0, operator_expected = 1, value_expected = 2,
              unexpected_text = 3, direction_expected = 4 };

  parser_error(type code, std::wstring where) : code_(code), where_(std::move(where)) {}
  const char* what() const noexcept override { return "OPL query filter parse error"; }
  type get_code() const { return code_; }
  // The rest of the query from the offending position.
  const std::wstring& where() const { return where_; }

 private:
  type code_;
  std::wstring where_;
};

class internal_error : public error {
 public:
  explicit internal_error(std::string message) : msg_(std::move(message)) {}
  const char* what() const noexcept override { return "OPL internal error"; }
  const std::string& msg() const { return msg_; }

 private:
  std::string msg_;
};

class converter_error : public error {
 public:
  explicit converter_error(std::string message) : msg_(std::move(message)) {}
  const char* what() const noexcept override { return "OPL query converter error"; }
  const std::string& msg() const { return msg_; }

 private:
  std::string msg_;
};

class mapper_error : public error {
 public:
  explicit mapper_error(std::string message) : msg_(std::move(message)) {}
  const char* what() const noexcept override { return "OPL query mapper error"; }
  const std::string& msg() const { return msg_; }

 private:
  std::string msg_;
};

}  // namespace opl
