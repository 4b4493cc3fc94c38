// Value mappers of the user query language. Each is called with the value's
// type ("s" or "i"; anything else raises internal_error "Invalid value type")
// and the value, trims white space from the value and rewrites both:
//
//   enum_wrapper  s: an enumeration name (any case) -> its number, type i
//                 i: must be a number of the enumeration
//                 else mapper_error "Invalid enum value: <value>"
//   mode          an octal file mode (read up to the first non-octal digit)
//                 -> its number in decimal, type i
//                 else mapper_error "Invalid file mode: <value>"
//   boolean       s: yes/true -> 1, no/false -> 0 (exact), type i
//                 i: must be 1 or 0; else mapper_error "Invalid boolean value"
//   date_time     s: a local date and/or time -> seconds since 1970, type i
//                 i: a 32-bit number stays, anything else is read as a date
//                 else mapper_error with the date reader's description
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace opl {
namespace mapper {

// An enumeration's name table. No virtual destructor: the shared pointer that
// holds one deletes it as the concrete type it was made with.
class enum_converter_base {
 public:
  // Raise for an unknown name or number.
  virtual int get_value(const std::string& name) const = 0;
  virtual std::string get_name(int value) const = 0;

 protected:
  ~enum_converter_base() = default;
};

template <class Enum>
class enum_converter final : public enum_converter_base {
 public:
  int get_value(const std::string& name) const override { return Enum::GetTypeValue(name); }
  std::string get_name(int value) const override {
    return Enum::GetTypeName(static_cast<typename Enum::Type>(value));
  }
};

class enum_wrapper {
 public:
  explicit enum_wrapper(std::shared_ptr<enum_converter_base> converter)
      : converter_(std::move(converter)) {}
  template <class Enum>
  static enum_wrapper create() {
    return enum_wrapper(std::shared_ptr<enum_converter_base>(
        std::make_shared<enum_converter<Enum>>()));
  }
  void operator()(std::string& type, std::string& value) const;

 private:
  std::shared_ptr<enum_converter_base> converter_;
};

struct mode {
  void operator()(std::string& type, std::string& value) const;
};

struct boolean {
  void operator()(std::string& type, std::string& value) const;
};

class date_time {
 public:
  // The reference time (for a time without a date) is now.
  date_time();
  explicit date_time(std::int32_t reference) : now_(reference) {}
  void operator()(std::string& type, std::string& value) const;

 private:
  std::int32_t now_;
};

}  // namespace mapper
}  // namespace opl
