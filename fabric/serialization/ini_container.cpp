/*
 * Keeps settings as a tree of text nodes and renders that tree as INI text. ContainerImpl and
 * ArrayImpl are thin handles that share nodes with the tree, so a write through a child handle
 * shows in its parent. Set turns a value into text with MakeNode; Get finds the node by name or
 * index, refuses text that cannot be carried, and has ReadNode parse it as the type asked for, so
 * a mismatch of types shows only on reading. GetBinary writes plain values before sections at each
 * level, and needs every array slot filled by then.
 */
#include "fabric/serialization/ini_container.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <sstream>
#include <type_traits>

#include "fabric/serialization/carried_text.h"
#include "fabric/serialization/errors.h"
#include "fabric/text/base64.h"
#include "fabric/text/number_conv.h"
#include "fabric/text/string_conv.h"

namespace fabric::Serialization::IniFile {
namespace detail {
namespace {

using ByteVector = std::vector<unsigned char>;

// The two char types are left out on purpose: they are stored as a character, not as digits, and
// go through kIsChar.
template <class T>
constexpr bool kIsNumber = std::is_same_v<T, short> || std::is_same_v<T, unsigned short> ||
                           std::is_same_v<T, int> || std::is_same_v<T, unsigned int> ||
                           std::is_same_v<T, long long> ||
                           std::is_same_v<T, unsigned long long>;

template <class T>
constexpr bool kIsChar = std::is_same_v<T, char> || std::is_same_v<T, unsigned char>;

template <class T>
constexpr bool kIsText = std::is_same_v<T, std::string> || std::is_same_v<T, std::wstring>;

// wcschr also finds the terminator of the list, so without the first test a NUL would count as a
// space.
bool IsStreamSpace(wchar_t c) { return c != L'\0' && std::wcschr(L" \t\n\v\f\r", c) != nullptr; }

// The whole text as a number of type T, as the classic locale's stream input
// reads it. That input would take "-1" for an unsigned type as the type's
// largest value; a negative number is out of an unsigned type's range here.
template <class T>
bool ReadNumber(const std::wstring& text, T& value) {
  std::wistringstream in(text);
  // Keeps the result independent of the global locale, whose digit grouping could otherwise change
  // what is accepted.
  in.imbue(std::locale::classic());
  T number{};
  in >> number;
  // Covers text without a leading number as well as overflow: "70000" read as a short fails here.
  if (in.fail()) return false;
  wchar_t extra;
  // Anything left after the number refuses the text, even a trailing blank: "12x" and "12 " both
  // fail, while leading blanks are skipped by the stream.
  if (in.get(extra)) return false;
  if constexpr (std::is_unsigned_v<T>) {
    auto sign = std::find_if_not(text.begin(), text.end(), IsStreamSpace);
    // For an unsigned short, "-1" has come out of the stream as 65535 and is refused here; "-0"
    // gives 0 and passes.
    if (sign != text.end() && *sign == L'-' && number != 0) return false;
  }
  // Assigned only after every check, so a refused text leaves the caller's value as it was.
  value = number;
  return true;
}

// The wide character the locale gives one byte, as the stream's widening
// does; NUL stays NUL. Throws fabric::Error for a byte that is no character
// of its own in the locale.
std::wstring WidenByte(char c) {
  if (c == '\0') return std::wstring(1, L'\0');
  return text::string_conv<wchar_t, char>(std::string(1, c));
}

// A text of exactly one character that the locale writes as one byte.
bool NarrowToByte(const std::wstring& text, char& value) {
  if (text.size() != 1) return false;
  // NUL bypasses the conversion, matching WidenByte, so a NUL char set in the tree can be read
  // back from it.
  if (text[0] == L'\0') {
    value = '\0';
    return true;
  }
  const std::string narrow = text::string_conv<char, wchar_t>(text);
  // In a UTF-8 locale U+00E9 becomes two bytes and is refused; in a single-byte locale that has
  // the letter it is one byte and passes.
  if (narrow.size() != 1) return false;
  value = narrow[0];
  return true;
}

bool ReadChar(const std::wstring& text, char& value) { return NarrowToByte(text, value); }

bool ReadChar(const std::wstring& text, unsigned char& value) {
  char c;
  if (!NarrowToByte(text, c)) return false;
  // The cast keeps the bit pattern: a byte 0xE9 held in a signed char as -23 comes back as 233.
  value = static_cast<unsigned char>(c);
  return true;
}

// Folds only ASCII capitals, so the answer does not depend on the locale: "YES" and "True" are
// accepted in any of them. Other words, "on" among them, return false and leave value alone.
bool ReadBool(const std::wstring& text, bool& value) {
  std::wstring lower = text;
  for (wchar_t& c : lower)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  if (lower == L"yes" || lower == L"true" || lower == L"1") {
    value = true;
    return true;
  }
  if (lower == L"no" || lower == L"false" || lower == L"0") {
    value = false;
    return true;
  }
  return false;
}

// Strict Base64; checked as ASCII first, so that no locale conversion can
// fail and no NUL can end the text early.
bool ReadBinary(const std::wstring& text, ByteVector& value) {
  // An empty text stands for no bytes at all and is valid, so it is settled before the decoder is
  // asked.
  if (text.empty()) {
    value.clear();
    return true;
  }
  std::string narrow;
  narrow.reserve(text.size());
  for (wchar_t c : text) {
    if (c <= 0 || c > 0x7F) return false;
    narrow.push_back(static_cast<char>(c));
  }
  return text::DecodeBase64(narrow, value, false);
}

// "major.minor": two non-empty runs of decimal digits; each keeps the low 16
// bits of its number.
bool ParseVersion(const std::wstring& text, version_t& version) {
  const std::size_t dot = text.find(L'.');
  if (dot == std::wstring::npos) return false;
  unsigned short parts[2] = {0, 0};
  // Splits at the first dot, so in "1.2.3" the second piece is "2.3" and its dot fails the digit
  // test.
  const std::wstring pieces[2] = {text.substr(0, dot), text.substr(dot + 1)};
  for (int i = 0; i < 2; ++i) {
    if (pieces[i].empty()) return false;
    unsigned short number = 0;
    for (wchar_t c : pieces[i]) {
      if (c < L'0' || c > L'9') return false;
      // The cast back to 16 bits at every digit makes the number wrap instead of overflow:
      // "65537.2" reads as 1.2.
      number = static_cast<unsigned short>(number * 10 + (c - L'0'));
    }
    parts[i] = number;
  }
  version = version_t(parts[0], parts[1]);
  return true;
}

// A char the reader could not find again in an unquoted value (a blank, a
// line break, a double quote) is written quoted.
ValuePtr MakeCharNode(char c) {
  std::wstring text = WidenByte(c);
  if (text == L" " || text == L"\t" || text == L"\n" || text == L"\"")
    return std::make_shared<StringValue>(std::move(text));
  return std::make_shared<OrdinalValue>(std::move(text));
}

// The node that Set stores for a value.
template <class T>
ValuePtr MakeNode(const T& value) {
  // The choice of node decides the written form: a StringValue is always quoted and escaped, an
  // OrdinalValue is quoted only when its ends call for it. It also limits later reads, since
  // ReadNode does not take numbers, bools or bytes from a StringValue.
  if constexpr (kIsNumber<T>) {
    return std::make_shared<OrdinalValue>(text::ntos<wchar_t>(value));
  } else if constexpr (kIsChar<T>) {
    return MakeCharNode(static_cast<char>(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return std::make_shared<OrdinalValue>(std::wstring(value ? L"yes" : L"no"));
  } else if constexpr (kIsText<T>) {
    return std::make_shared<StringValue>(value);
  } else {
    // A kind added to the list of value kinds without a branch of its own stops the build here
    // instead of being encoded as bytes.
    static_assert(std::is_same_v<T, ByteVector>);
    std::wstring text;
    text::EncodeBase64(value, text);
    return std::make_shared<OrdinalValue>(std::move(text));
  }
}

// Whether reading the node as T meets a text that some form of the same
// settings could not carry back (carried_text.h): refused as invalid data.
template <class T>
bool Uncarried(const Value& node) {
  // Only text reads are checked; numbers, chars, bools and bytes are judged by their own parsers.
  // Arrays and containers answer false, so that ReadNode can refuse them as the wrong type.
  if constexpr (kIsText<T>) {
    switch (node.GetType()) {
      case Value::Ordinal:
        return !IsCarriedText(static_cast<const OrdinalValue&>(node).Text());
      case Value::String:
        return !IsCarriedText(static_cast<const StringValue&>(node).Text());
      default:
        return false;
    }
  } else {
    return false;
  }
}

// Reads a node as T; false when the node's kind or text does not fit T.
// Texts read any node that holds text; chars also read a quoted value, which
// is how a blank, a line break or a quote is written; everything else reads
// unquoted values only.
template <class T>
bool ReadNode(const Value& node, T& value) {
  switch (node.GetType()) {
    case Value::Ordinal:
      // The type of value picks the Convert overload, and with it the parser.
      return static_cast<const OrdinalValue&>(node).Convert(value);
    case Value::String:
      if constexpr (kIsText<T>) {
        static_cast<const StringValue&>(node).Get(value);
        return true;
      } else if constexpr (kIsChar<T>) {
        return ReadChar(static_cast<const StringValue&>(node).Text(), value);
      } else {
        // So a quoted "5" does not read as an int, though it does read as text or as a char.
        return false;
      }
    default:
      return false;
  }
}

}  // namespace

// ---- OrdinalValue --------------------------------------------------------------

OrdinalValue::OrdinalValue(const std::string& text)
    : text_(text::string_conv<wchar_t, char>(text)) {}

// The plain reader drops one pair of enclosing quotes and the blanks around
// an unquoted value, so a text that begins or ends with a quote or a blank
// goes between quotes to read back as it is.
void OrdinalValue::Write(bool sections, const std::wstring&, const std::wstring& name,
                         std::wostream& out) const {
  // Each node is asked to write twice, first with sections false and then true. Plain values
  // answer only the first pass: an INI entry belongs to the last heading above it, so a value
  // written after a nested section would land in that section.
  if (sections) return;
  const auto needs_quotes = [](wchar_t c) { return c == L'"' || c == L' ' || c == L'\t'; };
  if (!text_.empty() && (needs_quotes(text_.front()) || needs_quotes(text_.back())))
    out << name << L"=\"" << text_ << L"\"\n";
  else
    out << name << L'=' << text_ << L'\n';
}

// These overloads report a misfit by returning false, and the caller turns that into an
// InvalidType error. The text overloads below return true whatever the text is, as any unquoted
// value can be read as text.
bool OrdinalValue::Convert(unsigned char& value) const { return ReadChar(text_, value); }
bool OrdinalValue::Convert(char& value) const { return ReadChar(text_, value); }
bool OrdinalValue::Convert(short& value) const { return ReadNumber(text_, value); }
bool OrdinalValue::Convert(unsigned short& value) const { return ReadNumber(text_, value); }
bool OrdinalValue::Convert(int& value) const { return ReadNumber(text_, value); }
bool OrdinalValue::Convert(unsigned int& value) const { return ReadNumber(text_, value); }
bool OrdinalValue::Convert(long long& value) const { return ReadNumber(text_, value); }
bool OrdinalValue::Convert(unsigned long long& value) const { return ReadNumber(text_, value); }

bool OrdinalValue::Convert(std::string& value) const {
  value = text::string_conv<char, wchar_t>(text_);
  return true;
}

bool OrdinalValue::Convert(std::wstring& value) const {
  value = text_;
  return true;
}

bool OrdinalValue::Convert(bool& value) const { return ReadBool(text_, value); }
bool OrdinalValue::Convert(ByteVector& value) const { return ReadBinary(text_, value); }

// ---- StringValue ---------------------------------------------------------------

StringValue::StringValue(const std::string& text)
    : text_(text::string_conv<wchar_t, char>(text)) {}

// Puts a backslash before a quote or a backslash, so that a quote inside the text cannot be taken
// for the closing one.
void StringValue::Escaper::operator()(wchar_t c) const {
  if (c == L'"' || c == L'\\') out.push_back(L'\\');
  out.push_back(c);
}

std::wstring StringValue::EscapeString(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + 2);
  std::for_each(text.begin(), text.end(), Escaper{out});
  return out;
}

void StringValue::Get(std::string& value) const { value = text::string_conv<char, wchar_t>(text_); }

void StringValue::Write(bool sections, const std::wstring&, const std::wstring& name,
                        std::wostream& out) const {
  if (!sections) out << name << L"=\"" << EscapeString(text_) << L"\"\n";
}

// ---- ArrayValue ----------------------------------------------------------------

void ArrayValue::Write(bool sections, const std::wstring& path, const std::wstring& name,
                       std::wostream& out) const {
  // An array has no syntax of its own: every element is written under the array's name. The
  // numbers 1, 2 and 3 under "port" give the lines port=1, port=2 and port=3, and an array of
  // containers gives repeated headings. An empty array writes nothing.
  for (const ValuePtr& element : elements_) {
    if (!element) {
      // A slot that was created but never set has no text. Failing the stream stops the writing
      // further up and makes GetBinary return false, rather than dropping the element unseen.
      out.setstate(std::ios::failbit);
      return;
    }
    element->Write(sections, path, name, out);
  }
}

// ---- ContainerValue ------------------------------------------------------------

void ContainerValue::Write(bool sections, const std::wstring& path, const std::wstring& name,
                           std::wostream& out) const {
  // A container has nothing to write among the plain values; its heading and all its contents
  // belong to the second pass.
  if (!sections) return;
  // Headings carry the full path, as INI sections do not nest: container "b" inside "a" is headed
  // [a:b], and one directly under the root is just [a].
  const std::wstring own = path.empty() ? name : path + L":" + name;
  out << L'[' << own << L"]\n";
  // The container's own values must follow its heading directly; the headings that the second call
  // writes would otherwise claim them.
  WriteEntries(false, own, out);
  WriteEntries(true, own, out);
}

// The root has no heading, so its plain values come before the first section, and its children
// start with an empty path.
void ContainerValue::Write(std::wostream& out) const {
  WriteEntries(false, std::wstring(), out);
  WriteEntries(true, std::wstring(), out);
}

void ContainerValue::WriteEntries(bool sections, const std::wstring& path,
                                  std::wostream& out) const {
  for (const auto& [name, node] : entries_) {
    // Once a node has failed the stream, the rest of the tree is not visited.
    if (!out) return;
    node->Write(sections, path, name, out);
  }
}

// Returns a null pointer for an unknown name; callers decide whether that is an error or an empty
// result.
ValuePtr ContainerValue::FindValue(const std::wstring& name) const {
  auto it = positions_.find(name);
  return it == positions_.end() ? ValuePtr() : entries_[it->second].second;
}

// positions_ maps a name to its index in entries_, which keeps the order of first insertion for
// writing. Setting "a", "b" and then "a" again replaces the first node and still writes a before
// b. Code that removes or reorders entries would have to renumber positions_. A handle to a
// replaced child keeps the old node alive, but writes through it no longer reach this tree.
void ContainerValue::InsertValue(const std::wstring& name, ValuePtr node) {
  // The size taken before the insertion is exactly the index that a new entry gets from
  // emplace_back.
  auto [it, added] = positions_.try_emplace(name, entries_.size());
  if (added)
    entries_.emplace_back(name, std::move(node));
  else
    entries_[it->second].second = std::move(node);
}

void ContainerValue::GetFieldNames(std::vector<std::wstring>& names) const {
  names.clear();
  for (const auto& entry : entries_) names.push_back(entry.first);
}

}  // namespace detail

using detail::ArrayValue;
using detail::ContainerValue;
using detail::Value;
using detail::ValuePtr;

namespace {

// Entries here are found by name alone, and the tag's id serves only in error messages. Tags
// without a name therefore all address the one entry whose name is empty.
std::wstring NameOf(const Tag& tag) {
  return tag.Name() ? std::wstring(tag.Name()) : std::wstring();
}

// The noreturn mark lets callers go on to use a node after a failed check has thrown, without an
// else branch.
[[noreturn]] void ThrowAccess(const Tag& tag, ContainerElementAccessError::ReasonEnum reason) {
  throw ContainerElementAccessError(tag, reason, __FILE__, __LINE__);
}

[[noreturn]] void ThrowAccess(unsigned index, ArrayElementAccessError::ReasonEnum reason) {
  throw ArrayElementAccessError(index, reason, __FILE__, __LINE__);
}

// The kind is tested first because static_pointer_cast checks nothing itself. The node must not be
// null; a null result means it is of another kind.
std::shared_ptr<ArrayValue> AsArray(const ValuePtr& node) {
  return node->GetType() == Value::ArrayType ? std::static_pointer_cast<ArrayValue>(node)
                                             : nullptr;
}

std::shared_ptr<ContainerValue> AsContainer(const ValuePtr& node) {
  return node->GetType() == Value::ContainerType ? std::static_pointer_cast<ContainerValue>(node)
                                                 : nullptr;
}

// The read-only view of a node as an array: an array itself, anything else a
// one-element array that holds it (the text cannot tell a one-element array
// from its element).
ConstArrayPtr ReadOnlyArray(const ValuePtr& node) {
  std::shared_ptr<ArrayValue> array = AsArray(node);
  if (!array) {
    // The wrapping array is not put into the tree, which is why it may only be handed out as a
    // const view: an element set in it would be lost.
    array = std::make_shared<ArrayValue>();
    array->PushBack(node);
  }
  return std::make_shared<ArrayImpl>(std::move(array));
}

}  // namespace

// Starts a new, empty tree; its root node lives as long as some handle shares it.
ContainerPtr CreateContainer() { return std::make_shared<ContainerImpl>(); }

// ---- ContainerImpl -------------------------------------------------------------

ContainerImpl::ContainerImpl() : node_(std::make_shared<ContainerValue>()) {}

// Wraps an existing node without copying it, which is what makes a child handle write into the
// parent's tree.
ContainerImpl::ContainerImpl(std::shared_ptr<ContainerValue> node) : node_(std::move(node)) {}

bool ContainerImpl::Exists(const Tag& tag) const { return node_->ValueExists(NameOf(tag)); }

bool ContainerImpl::GetFieldNames(std::vector<std::wstring>& names) const {
  node_->GetFieldNames(names);
  return true;
}

// Goes through the wide text overload, so a version is stored as quoted text: the pair 3 and 10
// becomes "3.10".
void ContainerImpl::Set(const Tag& tag, const version_t& version) {
  Set(tag, text::ntos<wchar_t>(version.first) + L"." + text::ntos<wchar_t>(version.second));
}

void ContainerImpl::Get(const Tag& tag, version_t& version) const {
  std::wstring text;
  // Reading as text accepts a version with or without quotes. A missing entry or a text that
  // cannot be carried throws from this call, so only a malformed version reaches the check below.
  Get(tag, text);
  if (!detail::ParseVersion(text, version))
    ThrowAccess(tag, ContainerElementAccessError::InvalidType);
}

// The order of the checks fixes the reason reported: no entry is NotFound, text with a refused
// character is InvalidData, and whatever ReadNode cannot parse is InvalidType. The node is
// dereferenced only after the null check.
template <class T>
void ContainerImpl::GetTyped(const Tag& tag, T& value) const {
  const ValuePtr node = node_->FindValue(NameOf(tag));
  if (!node) ThrowAccess(tag, ContainerElementAccessError::NotFound);
  if (detail::Uncarried<T>(*node)) ThrowAccess(tag, ContainerElementAccessError::InvalidData);
  if (!detail::ReadNode(*node, value))
    ThrowAccess(tag, ContainerElementAccessError::InvalidType);
}

// Stamps out one Set and one Get per value kind. Set replaces whatever the name held before, be it
// a nested array or container.
#define FABRIC_INI_DEFINE(T)                                                      \
  void ContainerImpl::Set(const Tag& tag, const T& value) {                       \
    node_->InsertValue(NameOf(tag), detail::MakeNode(value));                     \
  }                                                                               \
  void ContainerImpl::Get(const Tag& tag, T& value) const { GetTyped(tag, value); }
FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_INI_DEFINE)
#undef FABRIC_INI_DEFINE

ArrayPtr ContainerImpl::CreateArray(const Tag& tag, unsigned count) {
  // The slots start empty, and each must be set before GetBinary, or the rendering fails.
  auto node = std::make_shared<ArrayValue>(count);
  // Passes a copy of the pointer, so that the tree and the returned handle share one node.
  node_->InsertValue(NameOf(tag), node);
  return std::make_shared<ArrayImpl>(std::move(node));
}

ConstArrayPtr ContainerImpl::GetArray(const Tag& tag) const {
  const ValuePtr node = node_->FindValue(NameOf(tag));
  // An empty array leaves no line in the text, so a missing name has to read as an array of size 0
  // and not as an error.
  if (!node) return std::make_shared<ArrayImpl>(std::make_shared<ArrayValue>());
  return ReadOnlyArray(node);
}

// The handle for writing is stricter than the const one: a missing entry or a single value throws,
// because changes to a temporary array would not reach the tree.
ArrayPtr ContainerImpl::GetArray(const Tag& tag) {
  const ValuePtr node = node_->FindValue(NameOf(tag));
  if (!node) ThrowAccess(tag, ContainerElementAccessError::NotFound);
  auto array = AsArray(node);
  if (!array) ThrowAccess(tag, ContainerElementAccessError::InvalidType);
  return std::make_shared<ArrayImpl>(std::move(array));
}

// Always starts with an empty container; an entry already under the name is replaced, not merged.
ContainerPtr ContainerImpl::CreateContainer(const Tag& tag) {
  auto node = std::make_shared<ContainerValue>();
  node_->InsertValue(NameOf(tag), node);
  return std::make_shared<ContainerImpl>(std::move(node));
}

ConstContainerPtr ContainerImpl::GetContainer(const Tag& tag) const {
  const ValuePtr node = node_->FindValue(NameOf(tag));
  // A missing section reads as an empty container, so a Get on the result then throws NotFound for
  // the inner element. An entry of another kind is still an error.
  if (!node) return std::make_shared<ContainerImpl>();
  auto container = AsContainer(node);
  if (!container) ThrowAccess(tag, ContainerElementAccessError::InvalidType);
  return std::make_shared<ContainerImpl>(std::move(container));
}

ContainerPtr ContainerImpl::GetContainer(const Tag& tag) {
  const ValuePtr node = node_->FindValue(NameOf(tag));
  // Unlike the const overload this throws, as an empty container made up here would not be part of
  // the tree.
  if (!node) ThrowAccess(tag, ContainerElementAccessError::NotFound);
  auto container = AsContainer(node);
  if (!container) ThrowAccess(tag, ContainerElementAccessError::InvalidType);
  return std::make_shared<ContainerImpl>(std::move(container));
}

namespace {

// Collects what a stream writes into a wide string. A string stream hands a
// character to overflow() when its buffer is full, and a character whose
// value is that of WEOF is then taken for "no character" and lost; here
// every text goes through xsputn whole.
class WideTextBuf : public std::wstreambuf {
 public:
  std::wstring text;

 protected:
  std::streamsize xsputn(const wchar_t* s, std::streamsize n) override {
    text.append(s, static_cast<std::size_t>(n));
    return n;
  }
  // The buffer sets no put area, so a character put singly arrives here. not_eof returns something
  // other than end of file, which tells the stream that the write succeeded.
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) text.push_back(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
};

}  // namespace

// Renders the wide characters as they lie in memory, four bytes each in the machine's own byte
// order and with no byte order mark.
bool ContainerImpl::GetBinary(std::vector<unsigned char>& out, bool append) const {
  WideTextBuf buffer;
  std::wostream stream(&buffer);
  node_->Write(stream);
  // The text is built in a separate buffer, so on failure `out` still holds what it held before,
  // even without append.
  if (!stream) return false;
  const std::wstring& text = buffer.text;

  static_assert(sizeof(wchar_t) == 4, "the text is rendered as 4-byte code units");
  if (!append) out.clear();
  // With 3 bytes already in `out` and append set, a text of 2 characters is copied to offset 3 and
  // the size becomes 3 + 2 * 4 = 11.
  const std::size_t start = out.size();
  out.resize(start + text.size() * sizeof(wchar_t));
  // For an empty text data() may be null, which memcpy does not allow even for a size of zero.
  if (!text.empty()) std::memcpy(out.data() + start, text.data(), text.size() * sizeof(wchar_t));
  return true;
}

// ---- ArrayImpl -----------------------------------------------------------------

ArrayImpl::ArrayImpl(std::shared_ptr<ArrayValue> node) : node_(std::move(node)) {}

unsigned ArrayImpl::Size() const { return node_->GetSize(); }

// Valid indexes run from 0 to Size() - 1; in an array of size 0 every index is refused.
void ArrayImpl::CheckIndex(unsigned index) const {
  if (index >= node_->GetSize()) ThrowAccess(index, ArrayElementAccessError::NotFound);
}

// An index out of range and a slot not yet set give the same NotFound error, so callers receive a
// node they can dereference.
const ValuePtr& ArrayImpl::Element(unsigned index) const {
  CheckIndex(index);
  const ValuePtr& node = node_->Get(index);
  if (!node) ThrowAccess(index, ArrayElementAccessError::NotFound);
  return node;
}

// Checks in the same order as ContainerImpl::GetTyped, with Element supplying the NotFound case.
template <class T>
void ArrayImpl::GetTyped(unsigned index, T& value) const {
  const ValuePtr& node = Element(index);
  if (detail::Uncarried<T>(*node)) ThrowAccess(index, ArrayElementAccessError::InvalidData);
  if (!detail::ReadNode(*node, value))
    ThrowAccess(index, ArrayElementAccessError::InvalidType);
}

// Set fills or replaces an existing slot and never grows the array; the size is the one given to
// CreateArray.
#define FABRIC_INI_DEFINE(T)                                                          \
  void ArrayImpl::Set(unsigned index, const T& value) {                               \
    CheckIndex(index);                                                                \
    node_->Set(index, detail::MakeNode(value));                                       \
  }                                                                                   \
  void ArrayImpl::Get(unsigned index, T& value) const { GetTyped(index, value); }
FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_INI_DEFINE)
#undef FABRIC_INI_DEFINE

ArrayPtr ArrayImpl::CreateArray(unsigned, unsigned) {
  // Nested arrays would run together in the text, as all elements are written under one name: {1,
  // 2} and {3} would give three equal-named lines with no sign of where the first ends.
  throw UnsupportedOperationError(__FILE__, __LINE__);
}

// A plain element is seen as an array of one. In contrast to a missing name in a container, a
// missing index throws.
ConstArrayPtr ArrayImpl::GetArray(unsigned index) const { return ReadOnlyArray(Element(index)); }

// Needs a real array in the slot, since a wrapped single element could not pass writes on to the
// tree.
ArrayPtr ArrayImpl::GetArray(unsigned index) {
  auto array = AsArray(Element(index));
  if (!array) ThrowAccess(index, ArrayElementAccessError::InvalidType);
  return std::make_shared<ArrayImpl>(std::move(array));
}

ContainerPtr ArrayImpl::CreateContainer(unsigned index) {
  CheckIndex(index);
  auto node = std::make_shared<ContainerValue>();
  // Stores the node in the slot before the handle is returned, so entries set later through the
  // handle are part of this array.
  node_->Set(index, node);
  return std::make_shared<ContainerImpl>(std::move(node));
}

// An empty slot throws NotFound here, where the const lookup by tag would return an empty
// container.
ConstContainerPtr ArrayImpl::GetContainer(unsigned index) const {
  auto container = AsContainer(Element(index));
  if (!container) ThrowAccess(index, ArrayElementAccessError::InvalidType);
  return std::make_shared<ContainerImpl>(std::move(container));
}

ContainerPtr ArrayImpl::GetContainer(unsigned index) {
  auto container = AsContainer(Element(index));
  if (!container) ThrowAccess(index, ArrayElementAccessError::InvalidType);
  return std::make_shared<ContainerImpl>(std::move(container));
}

}  // namespace fabric::Serialization::IniFile
