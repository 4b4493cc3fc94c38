// Option descriptions whose value placeholder is a name of our own.
//
// boost's help printer shows every value as "arg"; named_value wraps a value
// semantic and shows a display name instead ("<task-id>"), while parsing
// exactly like the semantic it wraps. The factory functions build every entry
// of the option table (cmdline_options.h) from a declared name ("help,H"), a
// description and a display name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>

namespace boost {
namespace program_options {

class named_value : public value_semantic {
 public:
  // `semantic` must not be null.
  named_value(std::shared_ptr<const value_semantic> semantic, std::string display_name);

  std::string name() const override { return display_name_; }
  unsigned min_tokens() const override { return semantic_->min_tokens(); }
  unsigned max_tokens() const override { return semantic_->max_tokens(); }
  bool is_composing() const override { return semantic_->is_composing(); }
  bool is_required() const override { return semantic_->is_required(); }
  void parse(boost::any& value_store, const std::vector<std::string>& new_tokens,
             bool utf8) const override {
    semantic_->parse(value_store, new_tokens, utf8);
  }
  bool apply_default(boost::any& value_store) const override {
    return semantic_->apply_default(value_store);
  }
  void notify(const boost::any& value_store) const override { semantic_->notify(value_store); }

 private:
  std::shared_ptr<const value_semantic> semantic_;
  std::string display_name_;
};

// A switch: takes no value; no placeholder. The caller owns the result.
option_description* create_option(const char* name, const std::string& description);

// An option taking exactly one value of T after each occurrence (T = string:
// one value; T = vector of strings: one value per occurrence, collected).
template <class T>
option_description* create_option(const char* name, const std::string& description,
                                  const char* value_name) {
  return new option_description(
      name, new named_value(std::shared_ptr<const value_semantic>(value<T>()), value_name),
      description.c_str());
}

// An option taking one value of T or none; without one its value is T().
template <class T>
option_description* create_option_implicit(const char* name, const std::string& description,
                                           const char* value_name) {
  return new option_description(
      name,
      new named_value(std::shared_ptr<const value_semantic>(value<T>()->implicit_value(T(), "")),
                      value_name),
      description.c_str());
}

}  // namespace program_options
}  // namespace boost
