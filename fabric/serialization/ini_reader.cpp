#include "fabric/serialization/ini_reader.h"

#include <algorithm>
#include <istream>
#include <list>
#include <sstream>
#include <type_traits>
#include <utility>

#include "common_files/conv.h"
#include "fabric/serialization/format.h"
#include "fabric/serialization/ini_container.h"
#include "fabric/text/string_conv.h"

namespace fabric::Serialization::IniFile {
namespace detail {
namespace {

template <class C>
bool IsBlank(C c) {
  return c == C(' ') || c == C('\t');
}

// ASCII only: a byte of a multibyte character is neither a letter nor a digit.
template <class C>
bool IsLetter(C c) {
  return (c >= C('A') && c <= C('Z')) || (c >= C('a') && c <= C('z'));
}

template <class C>
bool IsDigit(C c) {
  return c >= C('0') && c <= C('9');
}

// Through the locale, piece by piece between NUL characters: the conversion
// stops at a NUL, and a name or value may hold one.
template <class C>
std::wstring Widen(const std::basic_string<C>& text) {
  if constexpr (std::is_same_v<C, char>) {
    std::wstring wide;
    std::size_t start = 0;
    for (;;) {
      const std::size_t nul = text.find('\0', start);
      wide += text::string_conv<wchar_t, char>(text.substr(start, nul - start));
      if (nul == std::string::npos) return wide;
      wide.push_back(L'\0');
      start = nul + 1;
    }
  } else {
    return text;
  }
}

// For the fields of an error only: a character the locale cannot write
// becomes '?', so the error is never lost to a conversion failure.
template <class C>
std::string NarrowForError(const std::basic_string<C>& text) {
  if constexpr (std::is_same_v<C, char>)
    return text;
  else
    return CommonFiles::conv::ConvertWString()(text);
}

// The key line scanner. Call Scan for the line and for every continuation
// line while a quoted value stays open, then Finish.
template <class C>
class KeyLineScanner {
 public:
  enum State {
    kBeforeName,
    kInName,
    kAfterName,
    kAfterEquals,
    kUnquoted,
    kQuoted,
    kAfterQuote,
  };

  KeyLineScanner(bool multiline, std::basic_string<C>& name, std::basic_string<C>& value,
                 bool& is_string)
      : multiline_(multiline), name_(name), value_(value), is_string_(is_string) {
    name_.clear();
    value_.clear();
    is_string_ = false;
  }

  State GetState() const { return state_; }

  // False as soon as the line is malformed.
  bool Scan(const std::basic_string<C>& line) {
    for (C c : line)
      if (!Step(c)) return false;
    return true;
  }

  // A quoted value goes on over a line break; a backslash at the end of a
  // line escapes nothing.
  void ContinueOnNextLine() {
    escape_ = false;
    value_.push_back(C('\n'));
  }

  // The end of the key line: false when it is malformed.
  bool Finish() {
    switch (state_) {
      case kUnquoted: {
        auto end = std::find_if_not(value_.rbegin(), value_.rend(), IsBlank<C>);
        value_.erase(end.base(), value_.end());
        return ApplyQuoteRule();
      }
      case kAfterEquals:
        return ApplyQuoteRule();
      case kAfterQuote:
        // The decoded content of a quoted value is taken as it is: a text
        // that begins or ends with a quote comes back unchanged.
        return true;
      default:
        return false;
    }
  }

 private:
  bool Step(C c) {
    switch (state_) {
      case kBeforeName:
        if (IsBlank(c)) return true;
        if (!IsLetter(c) && c != C('_')) return false;
        name_.push_back(c);
        state_ = kInName;
        return true;
      case kInName:
        if (IsBlank(c))
          state_ = kAfterName;
        else if (c == C('='))
          state_ = kAfterEquals;
        else if (IsLetter(c) || IsDigit(c) || c == C('_'))
          name_.push_back(c);
        return true;  // any other character is dropped from the name
      case kAfterName:
        if (IsBlank(c)) return true;
        if (c != C('=')) return false;
        state_ = kAfterEquals;
        return true;
      case kAfterEquals:
        if (IsBlank(c)) return true;
        if (c == C('"') && multiline_) {
          is_string_ = true;
          state_ = kQuoted;
          return true;
        }
        value_.push_back(c);
        state_ = kUnquoted;
        return true;
      case kUnquoted:
        value_.push_back(c);
        return true;
      case kQuoted:
        if (c == C('\\')) {
          if (escape_) value_.push_back(c);
          escape_ = !escape_;
        } else if (c == C('"') && !escape_) {
          state_ = kAfterQuote;
        } else {
          escape_ = false;
          value_.push_back(c);
        }
        return true;
      case kAfterQuote:
        return IsBlank(c);
    }
    return false;
  }

  // A value in one pair of quotes loses them; a value that begins or ends
  // with a quote otherwise is malformed.
  bool ApplyQuoteRule() {
    const C quote('"');
    const bool opens = !value_.empty() && value_.front() == quote;
    const bool closes = !value_.empty() && value_.back() == quote;
    if (value_.size() >= 2 && opens && closes) {
      value_ = value_.substr(1, value_.size() - 2);
      return true;
    }
    return !opens && !closes;
  }

  bool multiline_;
  std::basic_string<C>& name_;
  std::basic_string<C>& value_;
  bool& is_string_;
  State state_ = kBeforeName;
  bool escape_ = false;
};

}  // namespace

template <class C>
bool ParseNameValuePair(const std::basic_string<C>& line, std::basic_string<C>& name,
                        std::basic_string<C>& value, bool& is_string) {
  KeyLineScanner<C> scanner(false, name, value, is_string);
  return scanner.Scan(line) && scanner.Finish();
}

template <class C>
bool ParseNameValuePair(const std::basic_string<C>& line, std::basic_istream<C>& in,
                        std::basic_string<C>& name, std::basic_string<C>& value,
                        bool& is_string, unsigned long& line_counter) {
  KeyLineScanner<C> scanner(true, name, value, is_string);
  if (!scanner.Scan(line)) return false;
  std::basic_string<C> next;
  while (scanner.GetState() == KeyLineScanner<C>::kQuoted) {
    // Every empty line read adds one more line break.
    do {
      if (!std::getline(in, next)) return false;
      ++line_counter;
      scanner.ContinueOnNextLine();
    } while (next.empty());
    if (!scanner.Scan(next)) return false;
  }
  return scanner.Finish();
}

template <class C>
void InsertValueIntoContainerValue(ContainerValue& container, const std::basic_string<C>& name,
                                   std::shared_ptr<Value> node) {
  const std::wstring wide = Widen(name);
  const std::shared_ptr<Value> existing = container.FindValue(wide);
  if (!existing) {
    container.InsertValue(wide, std::move(node));
  } else if (existing->GetType() == Value::ArrayType) {
    std::static_pointer_cast<ArrayValue>(existing)->PushBack(std::move(node));
  } else {
    auto array = std::make_shared<ArrayValue>();
    array->PushBack(existing);
    array->PushBack(std::move(node));
    container.InsertValue(wide, std::move(array));
  }
}

}  // namespace detail

namespace {

using detail::ContainerValue;

// The sections met so far, as far as they matter for the next header.
template <class C>
class SectionTracker {
 public:
  using Info = detail::ParseContainerInfo<C>;
  using String = std::basic_string<C>;

  explicit SectionTracker(std::shared_ptr<ContainerValue> root) : root_(std::move(root)) {}

  // Where key lines go: the current section, or the root before any header.
  ContainerValue& Target() const { return current_ ? *current_->container : *root_; }

  // Reads the header whose '[' stands at `open`.
  void Header(const String& line, std::size_t open, unsigned long line_counter) {
    const std::size_t close = line.find(C(']'), open + 1);
    if (close == String::npos) throw ParseError(line_counter, __FILE__, __LINE__);
    String name = line.substr(open + 1, close - open - 1);
    if (name.empty()) throw ParseError(line_counter, __FILE__, __LINE__);

    auto info = std::make_shared<Info>(Info{name, std::make_shared<ContainerValue>()});
    const std::size_t colon = name.rfind(C(':'));
    if (colon == String::npos) {
      detail::InsertValueIntoContainerValue(*root_, name, info->container);
      ancestors_.clear();
      current_ = std::move(info);
      return;
    }

    // Each ':' is one level below a top-level section.
    const auto depth = std::count(name.begin(), name.end(), C(':')) + 1;
    if (depth > static_cast<long>(kMaxNestingDepth))
      throw ParseError(line_counter, __FILE__, __LINE__);

    const String parent = name.substr(0, colon);
    const String child = name.substr(colon + 1);
    if (current_ && current_->name == parent) {
      detail::InsertValueIntoContainerValue(*current_->container, child, info->container);
      ancestors_.push_front(std::move(current_));
    } else {
      while (!ancestors_.empty() && ancestors_.front()->name != parent) ancestors_.pop_front();
      if (ancestors_.empty())
        throw IniSectionMissing(line_counter, detail::NarrowForError(name),
                                detail::NarrowForError(parent), __FILE__, __LINE__);
      detail::InsertValueIntoContainerValue(*ancestors_.front()->container, child,
                                            info->container);
    }
    current_ = std::move(info);
  }

 private:
  std::shared_ptr<ContainerValue> root_;
  std::shared_ptr<Info> current_;
  // The sections the current one descends from, nearest first.
  std::list<std::shared_ptr<Info>> ancestors_;
};

}  // namespace

IniSectionMissing::IniSectionMissing(unsigned long parse_line, std::string section,
                                     std::string parent_section, const char* file,
                                     unsigned line, const Error* inner)
    : ParseError(parse_line, file, line, inner),
      section_(std::move(section)),
      parent_section_(std::move(parent_section)) {}

template <class C>
ConstContainerPtr CreateContainerImpl(std::basic_istream<C>& in, bool multiline) {
  static const C kLineSpace[] = {C(' '), C('\t'), C('\n'), C('\r'), C('\0')};

  auto root = std::make_shared<ContainerValue>();
  SectionTracker<C> sections(root);
  unsigned long line_counter = 0;
  std::basic_string<C> line;
  std::basic_string<C> name;
  std::basic_string<C> value;

  while (std::getline(in, line)) {
    ++line_counter;
    const std::size_t first = line.find_first_not_of(kLineSpace);
    if (first == std::basic_string<C>::npos) continue;
    const C lead = line[first];
    if (lead == C('[')) {
      sections.Header(line, first, line_counter);
      continue;
    }
    if (lead == C('#') || lead == C(';')) continue;

    bool is_string = false;
    const bool well_formed =
        multiline ? detail::ParseNameValuePair(line, in, name, value, is_string, line_counter)
                  : detail::ParseNameValuePair(line, name, value, is_string);
    if (!well_formed) throw ParseError(line_counter, __FILE__, __LINE__);
    std::shared_ptr<detail::Value> node;
    if (is_string)
      node = std::make_shared<detail::StringValue>(detail::Widen(value));
    else
      node = std::make_shared<detail::OrdinalValue>(detail::Widen(value));
    detail::InsertValueIntoContainerValue(sections.Target(), name, std::move(node));
  }
  // A read error is no end of the text: what was read so far is not the
  // whole tree.
  if (in.bad()) throw ParseError(line_counter, __FILE__, __LINE__);
  return std::make_shared<ContainerImpl>(std::move(root));
}

namespace {

template <class C>
ConstContainerPtr FromText(const std::basic_string<C>& text, bool multiline) {
  std::basic_istringstream<C> in(text);
  return CreateContainerImpl(in, multiline);
}

}  // namespace

ConstContainerPtr CreateContainer(std::istream& in) { return CreateContainerImpl(in, false); }
ConstContainerPtr CreateContainer(std::wistream& in) { return CreateContainerImpl(in, false); }
ConstContainerPtr CreateContainer(const std::string& text) { return FromText(text, false); }
ConstContainerPtr CreateContainer(const std::wstring& text) { return FromText(text, false); }

ConstContainerPtr CreateContainerWithMultilineSupport(std::istream& in) {
  return CreateContainerImpl(in, true);
}
ConstContainerPtr CreateContainerWithMultilineSupport(std::wistream& in) {
  return CreateContainerImpl(in, true);
}
ConstContainerPtr CreateContainerWithMultilineSupport(const std::string& text) {
  return FromText(text, true);
}
ConstContainerPtr CreateContainerWithMultilineSupport(const std::wstring& text) {
  return FromText(text, true);
}

#define FABRIC_INI_INSTANTIATE(C)                                                              \
  template ConstContainerPtr CreateContainerImpl<C>(std::basic_istream<C>&, bool);            \
  template bool detail::ParseNameValuePair<C>(const std::basic_string<C>&,                     \
                                              std::basic_string<C>&, std::basic_string<C>&,    \
                                              bool&);                                          \
  template bool detail::ParseNameValuePair<C>(                                                 \
      const std::basic_string<C>&, std::basic_istream<C>&, std::basic_string<C>&,              \
      std::basic_string<C>&, bool&, unsigned long&);                                           \
  template void detail::InsertValueIntoContainerValue<C>(                                      \
      detail::ContainerValue&, const std::basic_string<C>&, std::shared_ptr<detail::Value>);
FABRIC_INI_INSTANTIATE(char)
FABRIC_INI_INSTANTIATE(wchar_t)
#undef FABRIC_INI_INSTANTIATE

}  // namespace fabric::Serialization::IniFile
