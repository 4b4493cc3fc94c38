// The base library's error family: a fabric::Error points at a chain of shared,
// reference-counted contexts (class name, subsystem, code, description, source
// position, inner context).
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include <boost/intrusive_ptr.hpp>

namespace fabric {

namespace util {

// Plain (non-atomic) counting: a context and the errors sharing it stay on the
// thread that threw them.
struct ref_counter_basic_strategy {
  static long add_ref(long& count) { return ++count; }
  static long release_ref(long& count) { return --count; }
};

template <class Strategy>
class ref_counter_impl {
 public:
  ref_counter_impl() = default;
  ref_counter_impl(const ref_counter_impl&) : count_(0) {}
  ref_counter_impl& operator=(const ref_counter_impl&) { return *this; }

  void add_ref() const { Strategy::add_ref(count_); }
  void release_ref() const {
    if (Strategy::release_ref(count_) == 0) delete this;
  }

 protected:
  virtual ~ref_counter_impl() = default;

 private:
  mutable long count_ = 0;
};

template <class Strategy>
void intrusive_ptr_add_ref(const ref_counter_impl<Strategy>* p) {
  p->add_ref();
}
template <class Strategy>
void intrusive_ptr_release(const ref_counter_impl<Strategy>* p) {
  p->release_ref();
}

}  // namespace util

class ErrorContext : public util::ref_counter_impl<util::ref_counter_basic_strategy> {
 public:
  ErrorContext(std::uint32_t code, const char* file, std::uint32_t line);
  ErrorContext(const char* class_name, std::uint16_t subsystem, std::uint32_t code,
               const std::string& description, const char* file, std::uint32_t line);
  ErrorContext(const char* class_name, std::uint16_t subsystem, std::uint32_t code,
               const char* file, std::uint32_t line);

  const char* ErrorClassName() const { return class_name_; }
  std::uint16_t ErrorSubsystem() const { return subsystem_; }
  std::uint32_t ErrorCode() const { return code_; }
  const std::string& Description() const { return description_; }
  const char* File() const { return file_; }
  std::uint32_t Line() const { return line_; }
  // Null at the end of the chain.
  ErrorContext* Inner() const { return inner_.get(); }

  void AssignInnerContext(boost::intrusive_ptr<ErrorContext> inner) { inner_ = std::move(inner); }

 private:
  const char* class_name_ = nullptr;
  std::uint16_t subsystem_ = 0;
  std::uint32_t code_ = 0;
  std::string description_;
  const char* file_ = nullptr;
  std::uint32_t line_ = 0;
  boost::intrusive_ptr<ErrorContext> inner_;
};

using ErrorContextPtr = boost::intrusive_ptr<ErrorContext>;

class Error : public std::exception {
 public:
  // When both `context` and `inner` are set, the inner error's context becomes
  // the inner context of `context` (the chain lives on the shared context).
  explicit Error(ErrorContextPtr context, const Error* inner = nullptr);
  ~Error() override = default;

  ErrorContext* Context() const { return context_.get(); }

  // Only the outermost context is described; filled on the first call.
  const char* what() const noexcept override;
  // The outer description, then "\n\t<description>" for every inner context.
  virtual std::string MakeEnhancedDescription() const;
  // "B" then "<subsystem>X<code>X" for every context, outermost first.
  virtual std::string MakeKnowledgeBaseId() const;

  // "<class> occured at <file>(<line>). Subsystem: 0x<hex>. Code: 0x<hex>[. Description: <d>]."
  static void WriteDescription(const ErrorContext* context, std::string& out);

 private:
  ErrorContextPtr context_;
  mutable std::string what_;
};

// Class name and subsystem of a derived error type's contexts.
template <class ErrorType>
struct ErrorTraits;

// Throws a fabric::Error whose context has the class name "Error".
[[noreturn]] void ThrowError(std::uint16_t subsystem, std::uint32_t code,
                             const std::string& description, const char* file,
                             std::uint32_t line, const Error* inner = nullptr);
[[noreturn]] void ThrowError(std::uint32_t code, const std::string& description,
                             const char* file, std::uint32_t line, const Error* inner = nullptr);

}  // namespace fabric

#define FABRIC_THROW_ERROR(code, description) \
  ::fabric::ThrowError((code), (description), __FILE__, __LINE__)
