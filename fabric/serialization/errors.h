// Errors raised by containers and serializers. Each fills one error context
// (subsystem 0, code 0) with the throw site and, for the access errors, a
// description naming the element and the reason.
#pragma once

#include <string>

#include "fabric/error/error.h"
#include "fabric/serialization/tag.h"

namespace fabric::Serialization {

class InvalidDataError : public Error {
 public:
  InvalidDataError(const char* file, unsigned line, const Error* inner = nullptr);
  InvalidDataError(const char* class_name, const std::string& description, const char* file,
                   unsigned line, const Error* inner = nullptr);
};

// Text that does not parse; keeps the offending line of the text.
class ParseError : public InvalidDataError {
 public:
  ParseError(unsigned long parse_line, const char* file, unsigned line,
             const Error* inner = nullptr);
  unsigned long ParseLine() const { return parse_line_; }

 protected:
  ParseError(const char* class_name, const std::string& description, unsigned long parse_line,
             const char* file, unsigned line, const Error* inner);

 private:
  unsigned long parse_line_;
};

class ContainerElementAccessError : public InvalidDataError {
 public:
  // Fixed to int: a reason outside the list is still a value (its text is empty).
  enum ReasonEnum : int { NotFound = 1, InvalidType = 2, InvalidData = 3 };

  ContainerElementAccessError(const Tag& tag, ReasonEnum reason, const char* file, unsigned line,
                              const Error* inner = nullptr);

  // "container element <reason>, tag-id=<id>, tag-name=<name>"; a character of
  // the name that the locale cannot write becomes "?".
  static std::string MakeDescription(std::uint32_t tag_id, const wchar_t* tag_name,
                                     ReasonEnum reason);

  std::uint32_t TagId() const { return tag_id_; }
  const std::wstring& ElementName() const { return element_name_; }
  ReasonEnum Reason() const { return reason_; }

 private:
  std::uint32_t tag_id_;
  std::wstring element_name_;
  ReasonEnum reason_;
};

class ArrayElementAccessError : public InvalidDataError {
 public:
  // Fixed to int: a reason outside the list is still a value (its text is empty).
  enum ReasonEnum : int { NotFound = 1, InvalidType = 2, InvalidData = 3 };

  ArrayElementAccessError(unsigned index, ReasonEnum reason, const char* file, unsigned line,
                          const Error* inner = nullptr);

  // "array element <reason>, index=<index>"
  static std::string MakeDescription(unsigned index, ReasonEnum reason);

  unsigned ElementIndex() const { return index_; }
  ReasonEnum Reason() const { return reason_; }

 private:
  unsigned index_;
  ReasonEnum reason_;
};

class IncompatibleVersionError : public Error {
 public:
  IncompatibleVersionError(const char* file, unsigned line, const Error* inner = nullptr);
};

class UnsupportedOperationError : public Error {
 public:
  UnsupportedOperationError(const char* file, unsigned line, const Error* inner = nullptr);
};

// Never raised by the framework; error handlers may name it.
class InternalError : public Error {
 public:
  InternalError(const char* file, unsigned line, const Error* inner = nullptr);
};

}  // namespace fabric::Serialization
