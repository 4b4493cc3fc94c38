/*
 * Builds errors on chains of contexts and turns those chains into text. ThrowError makes a context
 * and throws an Error holding it; the constructor can hang an inner error's context beneath. Both
 * what() and the enhanced description format through WriteDescription, the former for the head of
 * the chain only, while the knowledge base id walks the chain itself.
 */
#include "fabric/error/error.h"

#include <sstream>

namespace fabric {

ErrorContext::ErrorContext(std::uint32_t code, const char* file, std::uint32_t line)
    : code_(code), file_(file), line_(line) {}

ErrorContext::ErrorContext(const char* class_name, std::uint16_t subsystem, std::uint32_t code,
                           const std::string& description, const char* file, std::uint32_t line)
    : class_name_(class_name),
      subsystem_(subsystem),
      code_(code),
      description_(description),
      file_(file),
      line_(line) {}

ErrorContext::ErrorContext(const char* class_name, std::uint16_t subsystem, std::uint32_t code,
                           const char* file, std::uint32_t line)
    : class_name_(class_name), subsystem_(subsystem), code_(code), file_(file), line_(line) {}

Error::Error(ErrorContextPtr context, const Error* inner) : context_(std::move(context)) {
  // Tests the member because the parameter was moved from. An inner error without a context clears
  // any link that the shared context had.
  if (context_ && inner) context_->AssignInnerContext(inner->context_);
}

const char* Error::what() const noexcept {
  // Empty means not built yet. If building the text throws, what_ stays empty: the caller gets an
  // empty string and the next call tries again.
  if (what_.empty()) {
    try {
      WriteDescription(context_.get(), what_);
    } catch (...) {
    }
  }
  return what_.c_str();
}

void Error::WriteDescription(const ErrorContext* context, std::string& out) {
  if (!context) {
    out = "Unspecified error without context.";
    return;
  }
  std::ostringstream s;
  // std::hex stays in force, so the code needs no second one: subsystem 18 and code 5 print as
  // 0x12 and 0x5.
  s << (context->ErrorClassName() ? context->ErrorClassName() : "Error") << " occured at "
    << (context->File() ? context->File() : "") << "(" << std::dec << context->Line()
    << "). Subsystem: 0x" << std::hex << context->ErrorSubsystem() << ". Code: 0x"
    << context->ErrorCode();
  if (!context->Description().empty()) s << ". Description: " << context->Description();
  s << ".";
  out = s.str();
}

std::string Error::MakeEnhancedDescription() const {
  std::string result;
  result.reserve(128);
  WriteDescription(context_.get(), result);
  if (!context_) return result;
  std::string inner;
  for (const ErrorContext* c = context_->Inner(); c; c = c->Inner()) {
    WriteDescription(c, inner);
    result += "\n\t";
    result += inner;
  }
  return result;
}

std::string Error::MakeKnowledgeBaseId() const {
  std::string id = "B";
  for (const ErrorContext* c = context_.get(); c; c = c->Inner()) {
    // Decimal, unlike the descriptions: subsystem 18 gives 18X here, 0x12 there.
    id += std::to_string(c->ErrorSubsystem());
    id += 'X';
    id += std::to_string(c->ErrorCode());
    id += 'X';
  }
  return id;
}

void ThrowError(std::uint16_t subsystem, std::uint32_t code, const std::string& description,
                const char* file, std::uint32_t line, const Error* inner) {
  // The context keeps only the file pointer, so the string must outlive the error, as __FILE__
  // does.
  throw Error(ErrorContextPtr(new ErrorContext("Error", subsystem, code, description, file, line)),
              inner);
}

void ThrowError(std::uint32_t code, const std::string& description, const char* file,
                std::uint32_t line, const Error* inner) {
  ThrowError(0, code, description, file, line, inner);
}

}  // namespace fabric
