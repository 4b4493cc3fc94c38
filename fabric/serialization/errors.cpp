/*
 * Turns a throw site, and for the access errors also an element and a reason, into the context
 * handed to Error. Plain and Named build that context; the access errors format their description
 * first and pass it up through InvalidDataError, then keep tag, index and reason as members, so
 * handlers need not parse the text.
 */
#include "fabric/serialization/errors.h"

#include <string>

#include "common_files/conv.h"

namespace fabric::Serialization {
namespace {

// The context of an error that tells no more than where it was thrown: no class name and no
// description.
ErrorContextPtr Plain(const char* file, unsigned line) {
  return ErrorContextPtr(new ErrorContext(nullptr, 0, 0, file, line));
}

ErrorContextPtr Named(const char* class_name, const std::string& description, const char* file,
                      unsigned line) {
  return ErrorContextPtr(new ErrorContext(class_name, 0, 0, description, file, line));
}

// Takes a plain int so that the two separate ReasonEnum types can share one table; their values 1
// to 3 must stay the same. Reason 9, say, gives "container element , tag-id=...".
const char* ReasonText(int reason) {
  switch (reason) {
    case 1: return "not found";
    case 2: return "has invalid type";
    case 3: return "contains invalid data";
    default: return "";
  }
}

}  // namespace

InvalidDataError::InvalidDataError(const char* file, unsigned line, const Error* inner)
    : Error(Plain(file, line), inner) {}

InvalidDataError::InvalidDataError(const char* class_name, const std::string& description,
                                   const char* file, unsigned line, const Error* inner)
    : Error(Named(class_name, description, file, line), inner) {}

// parse_line counts in the text being parsed, while line belongs to the source file that throws;
// the two must not be swapped.
ParseError::ParseError(unsigned long parse_line, const char* file, unsigned line,
                       const Error* inner)
    : InvalidDataError(file, line, inner), parse_line_(parse_line) {}

ParseError::ParseError(const char* class_name, const std::string& description,
                       unsigned long parse_line, const char* file, unsigned line,
                       const Error* inner)
    : InvalidDataError(class_name, description, file, line, inner), parse_line_(parse_line) {}

// MakeDescription runs while the base is being built, before any member here exists, which is why
// it is static and gets everything as arguments. A null name is kept as an empty one, since a
// std::wstring must not be built from a null pointer.
ContainerElementAccessError::ContainerElementAccessError(const Tag& tag, ReasonEnum reason,
                                                         const char* file, unsigned line,
                                                         const Error* inner)
    : InvalidDataError("ContainerElementAccessError", MakeDescription(tag.Id(), tag.Name(), reason),
                       file, line, inner),
      tag_id_(tag.Id()),
      element_name_(tag.Name() ? tag.Name() : L""),
      reason_(reason) {}

// Tag 7 named "port" with reason 2 gives "container element has invalid type, tag-id=7,
// tag-name=port". With a null name the text ends after "tag-name=".
std::string ContainerElementAccessError::MakeDescription(std::uint32_t tag_id,
                                                         const wchar_t* tag_name,
                                                         ReasonEnum reason) {
  std::string text = "container";
  text += " element ";
  text += ReasonText(reason);
  text += ", tag-id=" + std::to_string(tag_id) + ", tag-name=";
  // Leniently: an access error must not become a conversion failure.
  if (tag_name) text += CommonFiles::conv::ConvertWString()(tag_name);
  return text;
}

ArrayElementAccessError::ArrayElementAccessError(unsigned index, ReasonEnum reason,
                                                 const char* file, unsigned line,
                                                 const Error* inner)
    : InvalidDataError("ArrayElementAccessError", MakeDescription(index, reason), file, line,
                       inner),
      index_(index),
      reason_(reason) {}

std::string ArrayElementAccessError::MakeDescription(unsigned index, ReasonEnum reason) {
  std::string text = "array";
  text += " element ";
  text += ReasonText(reason);
  text += ", index=" + std::to_string(index);
  return text;
}

// Derives from Error directly, as do the two classes below, so a handler for InvalidDataError does
// not catch it.
IncompatibleVersionError::IncompatibleVersionError(const char* file, unsigned line,
                                                   const Error* inner)
    : Error(Plain(file, line), inner) {}

UnsupportedOperationError::UnsupportedOperationError(const char* file, unsigned line,
                                                     const Error* inner)
    : Error(Plain(file, line), inner) {}

InternalError::InternalError(const char* file, unsigned line, const Error* inner)
    : Error(Plain(file, line), inner) {}

}  // namespace fabric::Serialization
