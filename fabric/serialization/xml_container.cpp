/*
 * Keeps nested named values and arrays as a tree of XML elements, and turns that tree into text
 * and back. A value set through a handle is formatted by ToText into a new node; a value read goes
 * from the node's text through the FromText overload for its type, and a bad ReadResult becomes an
 * access error. For parsing, expat's callbacks build the nodes in an arena while
 * ExpatParserWrapper tracks the open element. Parsed children do not own themselves, so handles
 * over inner nodes carry a keep pointer that holds the whole tree. One parser serves one document:
 * feed its parts in order, mark the last as final, then take the root.
 */
#include "fabric/serialization/xml_container.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <locale>
#include <new>
#include <type_traits>
#include <utility>

#include "fabric/serialization/errors.h"
#include "fabric/serialization/format.h"
#include "fabric/serialization/xml_text.h"
#include "fabric/text/base64.h"
#include "fabric/text/string_conv.h"

namespace fabric::Serialization::ExpatXml {
namespace {

using Consts = XmlTextConsts;

// Bytes handed to expat per call: its length argument is an int.
constexpr std::size_t kMaxParseChunk = 1u << 30;
// Bytes read from a stream per call to the parser.
constexpr std::size_t kStreamBlock = 64 * 1024;

using text_form::ToText;
using text_form::WriteText;

// How a conversion ended. The handles' GetValue methods map the two failures to the error codes of
// the same names.
enum class ReadResult { Ok, InvalidType, InvalidData };

// The blanks that formatted input of the classic locale skips.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A number as formatted input of the classic locale reads it, without a
// stream (one per item made reading grow faster than the document): blanks
// skipped, an optional sign, decimal digits; reading stops at the first
// character that cannot continue the number. A number out of the type's
// range is a wrong type; an unsigned type takes a minus sign and wraps the
// number around, as the stream does.
template <class T>
requires std::is_integral_v<T> ReadResult FromText(const std::string& text, T& value) {
  using Magnitude = std::make_unsigned_t<T>;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end && IsBlank(*at)) ++at;
  bool negative = false;
  // The sign is taken here because from_chars accepts no plus sign at all, and no minus for an
  // unsigned type. A second sign, as in "+-5", is therefore left for from_chars and fails as a
  // wrong type.
  if (at != end && (*at == '+' || *at == '-')) negative = *at++ == '-';
  // Unsigned even for a signed T, so that the magnitude of the lowest value fits: 2147483648 for a
  // 32-bit int, one more than its maximum.
  Magnitude magnitude = 0;
  const auto [stop, error] = std::from_chars(at, end, magnitude, 10);
  // Fails on an empty or blank text, on a lone sign and on a number too large for Magnitude.
  // Characters after the digits are no error: "12abc" reads as 12.
  if (error != std::errc() || stop == at) return ReadResult::InvalidType;
  if constexpr (std::is_signed_v<T>) {
    const auto limit = static_cast<Magnitude>(std::numeric_limits<T>::max());
    // The negative range reaches one further than the positive one. With a 16-bit type the limit
    // is 32767, so "-32768" passes while "32768" is a wrong type.
    if (magnitude > limit + (negative ? 1u : 0u)) return ReadResult::InvalidType;
    // The subtraction is done on the unsigned magnitude, since negating the lowest value as a
    // signed number would overflow.
    value = negative ? static_cast<T>(Magnitude(0) - magnitude) : static_cast<T>(magnitude);
  } else {
    // For a 16-bit unsigned type "-1" gives 65535.
    value = negative ? static_cast<T>(Magnitude(0) - magnitude) : magnitude;
  }
  return ReadResult::Ok;
}
// A text of one byte is that byte, blanks and line breaks too: that is how
// they are written. Longer texts give their first non-blank byte.
template <class T>
ReadResult CharFromText(const std::string& text, T& value) {
  if (text.size() == 1) {
    value = static_cast<T>(text[0]);
    return ReadResult::Ok;
  }
  // Reached for an empty text and for two bytes or more: "  x" gives 'x', while an empty text or
  // one of several blanks falls through to the wrong type below.
  for (char c : text) {
    if (IsBlank(c)) continue;
    value = static_cast<T>(c);
    return ReadResult::Ok;
  }
  return ReadResult::InvalidType;
}
ReadResult FromText(const std::string& text, char& value) { return CharFromText(text, value); }
ReadResult FromText(const std::string& text, unsigned char& value) {
  return CharFromText(text, value);
}
// The whole text must match one of the words; blanks around it are not skipped as they are for
// numbers, so " yes" is a wrong type. Case is folded with the global locale current at the time of
// the call.
ReadResult FromText(const std::string& text, bool& value) {
  const std::locale locale;
  std::string lower = text;
  for (char& c : lower) c = std::tolower(c, locale);
  if (lower == Consts::Yes || lower == Consts::True || lower == Consts::One) {
    value = true;
  } else if (lower == Consts::No || lower == Consts::False || lower == Consts::Zero) {
    value = false;
  } else {
    return ReadResult::InvalidType;
  }
  return ReadResult::Ok;
}
ReadResult FromText(const std::string& text, std::string& value) {
  value = text;
  return ReadResult::Ok;
}
ReadResult FromText(const std::string& text, std::wstring& value) {
  value = text::string_conv<wchar_t>(text);
  return ReadResult::Ok;
}
// The one conversion that reports InvalidData: the entry is there and of the right kind, but its
// Base64 does not decode.
ReadResult FromText(const std::string& text, std::vector<unsigned char>& value) {
  return text::DecodeBase64(text, value, false) ? ReadResult::Ok : ReadResult::InvalidData;
}

// Decimal digits only; keeps the low 16 bits of the number they spell.
bool ConvertVersion(const std::string& digits, unsigned short& number) {
  // An empty half is refused too, so ".5" and "1." are not versions. The output is left as it was
  // on failure.
  if (digits.empty() || digits.find_first_not_of(Consts::Numbers) != std::string::npos)
    return false;
  unsigned value = 0;
  // Masking at each step gives the same low 16 bits as masking once at the end, and keeps the
  // running value small enough that no count of digits can overflow it. "65537" goes 6, 65, 655,
  // 6553 and then 65537, which is masked to 1.
  for (char c : digits) value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFFFF;
  number = static_cast<unsigned short>(value);
  return true;
}

// Splits at the first dot and needs plain digits on both sides. In "1.2.3" the second half is
// "2.3", whose dot is not a digit, so the text is a wrong type. Blanks and signs are refused as
// well.
ReadResult FromText(const std::string& text, version_t& value) {
  const std::size_t dot = text.find('.');
  unsigned short major_number = 0, minor_number = 0;
  if (dot == std::string::npos || !ConvertVersion(text.substr(0, dot), major_number) ||
      !ConvertVersion(text.substr(dot + 1), minor_number))
    return ReadResult::InvalidType;
  value = version_t(major_number, minor_number);
  return ReadResult::Ok;
}

using text_form::NodeName;

}  // namespace

namespace detail {

// The nodes of one parsed document, made in place in blocks that double in
// size up to kMaxBlock nodes: N elements cost O(log N) allocations for their
// nodes instead of N. Nodes are destroyed with the arena, in no particular
// order; the lists of children between them do not own them.
class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  // Runs destructors just for the slots counted in used; the rest of a block holds raw bytes. The
  // order does not matter because the child pointers made by the parser have no owner, so
  // destroying a list of them touches no other node.
  ~NodeArena() {
    for (Block& block : blocks_)
      for (std::size_t i = 0; i < block.used; ++i) block.At(i)->~XmlNode();
  }

  // Blocks hold 16, 32, 64 and so on up to 4096 nodes; 100 nodes take the first three, which have
  // room for 112. A full block is never enlarged, and growing blocks_ moves just the pointers to
  // the slots, so a returned node keeps its address for the life of the arena.
  XmlNode* Make(const char* name) {
    if (blocks_.empty() || blocks_.back().used == blocks_.back().capacity) {
      const std::size_t capacity =
          blocks_.empty() ? kFirstBlock : std::min(blocks_.back().capacity * 2, kMaxBlock);
      blocks_.push_back(Block{std::make_unique<Slot[]>(capacity), capacity, 0});
    }
    Block& block = blocks_.back();
    XmlNode* node = new (block.At(block.used)) XmlNode(name);
    // Counted after the constructor has returned: if it throws, the slot stays unused and the
    // destructor will not touch it.
    ++block.used;
    return node;
  }

 private:
  static constexpr std::size_t kFirstBlock = 16;
  static constexpr std::size_t kMaxBlock = 4096;

  // Raw storage with the size and alignment of a node, so that a block can be allocated before its
  // nodes exist.
  struct Slot {
    alignas(XmlNode) unsigned char bytes[sizeof(XmlNode)];
  };
  struct Block {
    std::unique_ptr<Slot[]> slots;
    std::size_t capacity;
    std::size_t used;
    // Valid as a node just for i below used. Make also calls it for the slot at used, but there
    // takes the address merely as a place to construct in.
    XmlNode* At(std::size_t i) { return std::launder(reinterpret_cast<XmlNode*>(slots[i].bytes)); }
  };
  std::vector<Block> blocks_;
};

}  // namespace detail

// ---- Factories -------------------------------------------------------------------

ContainerPtr CreateContainer(const std::string& root_name) {
  return std::make_shared<ContainerImpl>(std::make_shared<XmlNode>(root_name));
}

namespace {

ConstContainerPtr CreateContainerFromXmlImpl(const char* begin, const char* end) {
  ExpatParserWrapper parser;
  if (!parser.Parse(begin, end, true) || !parser.GetResult())
    throw InvalidDataError(__FILE__, __LINE__);
  // The tree outlives the local parser because the root pointer shares ownership of the arena.
  return std::make_shared<ContainerImpl>(parser.GetResult());
}

}  // namespace

ConstContainerPtr CreateContainerFromXml(const std::string& xml) {
  return CreateContainerFromXmlImpl(xml.data(), xml.data() + xml.size());
}

ConstContainerPtr CreateContainerFromXml(const char* begin, const char* end) {
  return CreateContainerFromXmlImpl(begin, end);
}

ConstContainerPtr CreateContainerFromXml(std::istream& in) {
  // Every byte reaches the parser, line feeds included, so a stream reads as
  // the same text held in a string does.
  ExpatParserWrapper parser;
  std::vector<char> block(kStreamBlock);
  for (;;) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    // A read that comes up short sets the stream's fail state, which marks the last part. When the
    // input is an exact multiple of the block size, the full reads succeed and one more read
    // yields zero bytes; that empty part is still passed on, as expat must be told that the
    // document has ended.
    const bool last = !in;
    if (!parser.Parse(block.data(), block.data() + got, last))
      throw InvalidDataError(__FILE__, __LINE__);
    if (last) break;
  }
  if (!parser.GetResult()) throw InvalidDataError(__FILE__, __LINE__);
  return std::make_shared<ContainerImpl>(parser.GetResult());
}

void WriteIndented(const Container& container, std::string& out) {
  // The layout is written from the node tree, which only this class's handles have.
  const auto* xml = dynamic_cast<const ContainerImpl*>(&container);
  if (!xml) throw UnsupportedOperationError(__FILE__, __LINE__);
  xml->WriteIndented(out);
}

// ---- XmlNode -------------------------------------------------------------------------

XmlNode::XmlNode(std::string name, std::string text)
    : name_(std::move(name)), text_(std::move(text)) {}

void XmlNode::AddChild(XmlNodePtr child) {
  // The size before the append is the position the child is about to take. Whether a child is an
  // item depends on its name and this node's name, and neither can change after construction, so
  // the recorded positions stay true until a child is replaced.
  if (IsArrayItemName(child->GetName())) item_positions_.push_back(children_.size());
  children_.push_back(std::move(child));
}

bool XmlNode::IsChildExists(const std::string& name) const {
  return GetContainerElement(name) != nullptr;
}

XmlNodePtr XmlNode::GetContainerElement(const std::string& name) const {
  // A linear scan in child order; of several children with one name, the later ones are not
  // reachable this way.
  for (const XmlNodePtr& child : children_)
    if (child->GetName() == name) return child;
  return nullptr;
}

void XmlNode::SetContainerElement(XmlNodePtr element) {
  for (std::size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->GetName() == element->GetName()) {
      // Replacing in place keeps the entry's position in the written document. Later children of
      // the same name are left alone.
      ReplaceChild(i, std::move(element));
      return;
    }
  }
  AddChild(std::move(element));
}

// CreateArray("Paths", 2) gives a Paths element with two empty Paths.element children. The items
// must exist from the start, because SetArrayElement replaces items and does not add any.
XmlNodePtr XmlNode::CreateArray(const std::string& name, unsigned count) {
  auto array = std::make_shared<XmlNode>(name);
  array->children_.reserve(count);
  for (unsigned i = 0; i < count; ++i) array->AddChild(array->CreateArrayElement());
  return array;
}

std::string XmlNode::GetArrayElementNodeName() const {
  return name_ + Consts::ArrayElementNamePostfix;
}

XmlNodePtr XmlNode::CreateArrayElement() const {
  return std::make_shared<XmlNode>(GetArrayElementNodeName());
}

XmlNodePtr XmlNode::CreateArrayElement(std::string text) const {
  return std::make_shared<XmlNode>(GetArrayElementNodeName(), std::move(text));
}

bool XmlNode::IsArrayItemName(const std::string& name) const {
  static const std::string postfix = Consts::ArrayElementNamePostfix;
  if (name == Consts::OldArrayElementName) return true;
  // Compares in two pieces instead of joining the strings for each child. The length test comes
  // first so that the pieces cover the whole name: for "Paths" an item name has 5 + 8 = 13
  // characters.
  return name.size() == name_.size() + postfix.size() &&
         name.compare(0, name_.size(), name_) == 0 &&
         name.compare(name_.size(), postfix.size(), postfix) == 0;
}

// With the children Paths.element, Note, Paths.element under Paths, item_positions_ is {0, 2}:
// index 1 gives position 2, and index 2 gives 3, the number of children, which callers take as "no
// such item".
std::size_t XmlNode::FindArrayElement(unsigned index) const {
  return index < item_positions_.size() ? item_positions_[index] : children_.size();
}

XmlNodePtr XmlNode::GetArrayElement(unsigned index) const {
  const std::size_t position = FindArrayElement(index);
  return position < children_.size() ? children_[position] : nullptr;
}

bool XmlNode::SetArrayElement(unsigned index, XmlNodePtr element) {
  const std::size_t position = FindArrayElement(index);
  if (position == children_.size()) return false;
  ReplaceChild(position, std::move(element));
  return true;
}

unsigned XmlNode::CountArrayElements() const {
  return static_cast<unsigned>(item_positions_.size());
}

void XmlNode::ReplaceChild(std::size_t position, XmlNodePtr element) {
  // Must be read before the assignment below, which may destroy the old child.
  const bool was_item = IsArrayItemName(children_[position]->GetName());
  const bool is_item = IsArrayItemName(element->GetName());
  children_[position] = std::move(element);
  // The child count and the other positions are unchanged, so the list still holds. This covers
  // every call from SetContainerElement, which replaces a child by one of the same name.
  if (was_item == is_item) return;
  // An item became another child or the other way round: rare, so the
  // positions are simply listed again.
  item_positions_.clear();
  for (std::size_t i = 0; i < children_.size(); ++i)
    if (IsArrayItemName(children_[i]->GetName())) item_positions_.push_back(i);
}

bool XmlNode::GetFieldNames(std::vector<std::wstring>& names) const {
  std::vector<std::wstring> found;
  found.reserve(children_.size());
  for (const XmlNodePtr& child : children_)
    found.push_back(text::string_conv<wchar_t>(child->GetName()));
  // Swapped in at the end, so that names keeps its old content if a conversion throws.
  names.swap(found);
  return true;
}

void XmlNode::WriteIndented(unsigned level, std::string& out) const {
  // An element without children goes on one line with its text, blanks included.
  if (children_.empty()) {
    text_form::WriteLeafLine(name_, text_, level, out);
    return;
  }
  // The writers never put text beside children; a parsed document may.
  if (!text_form::IsBlank(text_)) throw UnsupportedOperationError(__FILE__, __LINE__);
  // Blank text beside children is dropped here; it is what the line breaks and indents of an
  // indented document become when parsed. The check above runs per element, after the enclosing
  // ones have begun writing, so a throw from a nested element leaves the part written so far in
  // out.
  text_form::WriteIndent(level, out);
  out += '<';
  out += name_;
  out += ">\n";
  for (const XmlNodePtr& child : children_) child->WriteIndented(level + 1, out);
  text_form::WriteIndent(level, out);
  out += "</";
  out += name_;
  out += ">\n";
}

// Writes the text ahead of the children, wherever it stood between them in a parsed document:
// <r>a<b>x</b>c</r> comes out as <r>ac<b>x</b></r>.
void XmlNode::Write(std::string& out) const {
  out += '<';
  out += name_;
  out += '>';
  WriteText(text_, out);
  for (const XmlNodePtr& child : children_) child->Write(out);
  out += "</";
  out += name_;
  out += '>';
}

// ---- ContainerImpl ---------------------------------------------------------------------

ContainerImpl::ContainerImpl(XmlNodePtr node, std::shared_ptr<const void> keep)
    : node_(std::move(node)), keep_(std::move(keep)) {}

// A root handle has no keep_, because its node_ owns the tree, and so hands out node_ itself.
// Handles made further down pass the same owner on, so an inner handle stays usable after the root
// handle is gone.
std::shared_ptr<const void> ContainerImpl::Keep() const {
  return keep_ ? keep_ : std::shared_ptr<const void>(node_);
}

bool ContainerImpl::Exists(const Tag& tag) const { return node_->IsChildExists(NodeName(tag)); }

bool ContainerImpl::GetFieldNames(std::vector<std::wstring>& names) const {
  return node_->GetFieldNames(names);
}

XmlNodePtr ContainerImpl::Entry(const Tag& tag) const {
  XmlNodePtr entry = node_->GetContainerElement(NodeName(tag));
  if (!entry)
    throw ContainerElementAccessError(tag, ContainerElementAccessError::NotFound, __FILE__,
                                      __LINE__);
  return entry;
}

// Puts in a new node rather than changing the old one's text. A handle still held over the
// replaced element goes on showing the old node, which is no longer part of the tree.
void ContainerImpl::SetText(const Tag& tag, std::string text) {
  node_->SetContainerElement(std::make_shared<XmlNode>(NodeName(tag), std::move(text)));
}

template <class T>
void ContainerImpl::GetValue(const Tag& tag, T& value) const {
  // The type of value picks the FromText overload. Overloads that return InvalidType do so before
  // assigning, so value is then unchanged.
  switch (FromText(Entry(tag)->GetText(), value)) {
    case ReadResult::Ok:
      return;
    case ReadResult::InvalidType:
      throw ContainerElementAccessError(tag, ContainerElementAccessError::InvalidType, __FILE__,
                                        __LINE__);
    case ReadResult::InvalidData:
      throw ContainerElementAccessError(tag, ContainerElementAccessError::InvalidData, __FILE__,
                                        __LINE__);
  }
}

// Written out by hand because version_t is not among the kinds the macro below covers.
void ContainerImpl::Set(const Tag& tag, const version_t& version) { SetText(tag, ToText(version)); }

void ContainerImpl::Get(const Tag& tag, version_t& version) const { GetValue(tag, version); }

// Defines the Set and Get pair for one type of the kind list. A type added to that list needs both
// a ToText and a FromText overload.
#define FABRIC_XML_DEFINE(T)                                                               \
  void ContainerImpl::Set(const Tag& tag, const T& value) { SetText(tag, ToText(value)); } \
  void ContainerImpl::Get(const Tag& tag, T& value) const { GetValue(tag, value); }
FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_XML_DEFINE)
#undef FABRIC_XML_DEFINE

ArrayPtr ContainerImpl::CreateArray(const Tag& tag, unsigned count) {
  XmlNodePtr array = XmlNode::CreateArray(NodeName(tag), count);
  // Appends without looking for the name, while lookups return the first match: after a second
  // call with the same tag, GetArray still gives the earlier array, and the new one is reached
  // through the handle returned here.
  node_->AddChild(array);
  return std::make_shared<ArrayImpl>(std::move(array), Keep());
}

ConstArrayPtr ContainerImpl::GetArray(const Tag& tag) const {
  // No check is made that the entry was written as an array: an element without item children
  // simply has size 0.
  return std::make_shared<ArrayImpl>(Entry(tag), Keep());
}

ArrayPtr ContainerImpl::GetArray(const Tag& tag) {
  return std::make_shared<ArrayImpl>(Entry(tag), Keep());
}

ContainerPtr ContainerImpl::CreateContainer(const Tag& tag) {
  auto child = std::make_shared<XmlNode>(NodeName(tag));
  // Unlike CreateArray, this takes the place of the first entry of that name, whatever it held.
  node_->SetContainerElement(child);
  return std::make_shared<ContainerImpl>(std::move(child), Keep());
}

ConstContainerPtr ContainerImpl::GetContainer(const Tag& tag) const {
  return std::make_shared<ContainerImpl>(Entry(tag), Keep());
}

ContainerPtr ContainerImpl::GetContainer(const Tag& tag) {
  return std::make_shared<ContainerImpl>(Entry(tag), Keep());
}

bool ContainerImpl::GetBinary(std::vector<unsigned char>& out, bool append) const {
  std::string text;
  // The text is built apart from out, so out is not touched if writing throws.
  node_->Write(text);
  if (!append) out.clear();
  out.insert(out.end(), text.begin(), text.end());
  return true;
}

void ContainerImpl::WriteIndented(std::string& out) const { node_->WriteIndented(0, out); }

// ---- ArrayImpl -------------------------------------------------------------------------

ArrayImpl::ArrayImpl(XmlNodePtr node, std::shared_ptr<const void> keep)
    : node_(std::move(node)), keep_(std::move(keep)) {}

std::shared_ptr<const void> ArrayImpl::Keep() const {
  return keep_ ? keep_ : std::shared_ptr<const void>(node_);
}

unsigned ArrayImpl::Size() const { return node_->CountArrayElements(); }

XmlNodePtr ArrayImpl::Item(unsigned index) const {
  XmlNodePtr item = node_->GetArrayElement(index);
  if (!item)
    throw ArrayElementAccessError(index, ArrayElementAccessError::NotFound, __FILE__, __LINE__);
  return item;
}

void ArrayImpl::Replace(unsigned index, XmlNodePtr element) {
  if (!node_->SetArrayElement(index, std::move(element)))
    throw ArrayElementAccessError(index, ArrayElementAccessError::NotFound, __FILE__, __LINE__);
}

template <class T>
void ArrayImpl::GetValue(unsigned index, T& value) const {
  switch (FromText(Item(index)->GetText(), value)) {
    case ReadResult::Ok:
      return;
    case ReadResult::InvalidType:
      throw ArrayElementAccessError(index, ArrayElementAccessError::InvalidType, __FILE__,
                                    __LINE__);
    case ReadResult::InvalidData:
      throw ArrayElementAccessError(index, ArrayElementAccessError::InvalidData, __FILE__,
                                    __LINE__);
  }
}

// Set replaces the item with a new node named after this array, and throws for an index beyond the
// last item: arrays do not grow. Get goes through the same FromText overloads as a container
// entry.
#define FABRIC_XML_DEFINE(T)                                  \
  void ArrayImpl::Set(unsigned index, const T& value) {       \
    Replace(index, node_->CreateArrayElement(ToText(value))); \
  }                                                           \
  void ArrayImpl::Get(unsigned index, T& value) const { GetValue(index, value); }
FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_XML_DEFINE)
#undef FABRIC_XML_DEFINE

ArrayPtr ArrayImpl::CreateArray(unsigned index, unsigned count) {
  // The inner array is itself an item, so it bears the item name and its own items add the postfix
  // once more: inside Paths they are called Paths.element.element.
  XmlNodePtr array = XmlNode::CreateArray(node_->GetArrayElementNodeName(), count);
  Replace(index, array);
  return std::make_shared<ArrayImpl>(std::move(array), Keep());
}

ConstArrayPtr ArrayImpl::GetArray(unsigned index) const {
  return std::make_shared<ArrayImpl>(Item(index), Keep());
}

ArrayPtr ArrayImpl::GetArray(unsigned index) {
  return std::make_shared<ArrayImpl>(Item(index), Keep());
}

ContainerPtr ArrayImpl::CreateContainer(unsigned index) {
  // The new child is empty and takes the item's place; what the item held before leaves the tree.
  XmlNodePtr child = node_->CreateArrayElement();
  Replace(index, child);
  return std::make_shared<ContainerImpl>(std::move(child), Keep());
}

ConstContainerPtr ArrayImpl::GetContainer(unsigned index) const {
  return std::make_shared<ContainerImpl>(Item(index), Keep());
}

ContainerPtr ArrayImpl::GetContainer(unsigned index) {
  return std::make_shared<ContainerImpl>(Item(index), Keep());
}

// ---- ExpatParserWrapper -----------------------------------------------------------------

// The parser's C callbacks. No exception may cross expat's frames: a failure
// is kept, the parser stopped, and Parse rethrows it. Expat may still deliver
// an event or two after a stop; they are ignored.
struct ExpatHandlers {
  // Runs one handler and turns both ways of failing, a false result and an exception, into failed_
  // plus a stopped parser. Only an exception fills failure_, which is how Parse tells a refused
  // document from an error to rethrow.
  template <class F>
  static bool Guard(ExpatParserWrapper* self, F&& handle) {
    if (self->failed_) return false;
    bool go_on = false;
    try {
      go_on = handle();
    } catch (...) {
      self->failure_ = std::current_exception();
    }
    if (!go_on) {
      self->failed_ = true;
      // XML_FALSE makes the stop final rather than a pause, so the running XML_Parse returns an
      // error and the loop in Parse ends.
      XML_StopParser(self->parser_, XML_FALSE);
    }
    return go_on;
  }

  static void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char**) {
    auto* self = static_cast<ExpatParserWrapper*>(data);
    Guard(self, [&] { return self->OnStartElement(name); });
  }

  static void XMLCALL EndElement(void* data, const XML_Char*) {
    auto* self = static_cast<ExpatParserWrapper*>(data);
    // Needs no Guard: stepping back to the parent neither throws nor refuses.
    if (!self->failed_) self->OnEndElement();
  }

  // The text is not NUL-terminated, and expat may deliver one run of text in several calls, which
  // is why the handler appends by size.
  static void XMLCALL CharacterData(void* data, const XML_Char* text, int size) {
    auto* self = static_cast<ExpatParserWrapper*>(data);
    Guard(self, [&] { return self->OnCharacterData(text, size); });
  }
};

ExpatParserWrapper::ExpatParserWrapper() : parser_(XML_ParserCreate(nullptr)) {
  if (!parser_) throw std::bad_alloc();
  // Expat keeps this address for the callbacks, so the object must stay where it is; copying is
  // deleted in the class.
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &ExpatHandlers::StartElement, &ExpatHandlers::EndElement);
  XML_SetCharacterDataHandler(parser_, &ExpatHandlers::CharacterData);
}

ExpatParserWrapper::~ExpatParserWrapper() { XML_ParserFree(parser_); }

bool ExpatParserWrapper::Parse(const char* begin, const char* end, bool final) {
  if (failed_) return false;
  // The body runs at least once, so that an empty final part still reaches expat, which then
  // reports a document without a root.
  do {
    const std::size_t left = static_cast<std::size_t>(end - begin);
    const std::size_t chunk = left < kMaxParseChunk ? left : kMaxParseChunk;
    // A final part of 2.5 GiB goes in as 1, 1 and 0.5 GiB, and only the third call is marked as
    // the last.
    const bool last = final && chunk == left;
    if (XML_Parse(parser_, begin, static_cast<int>(chunk), last) != XML_STATUS_OK) {
      failed_ = true;
      break;
    }
    begin += chunk;
  } while (begin != end);
  // The exchange clears the stored exception, so it is thrown once; failed_ stays set, and later
  // calls return false.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return !failed_;
}

bool ExpatParserWrapper::OnStartElement(const char* name) {
  if (!result_) {
    arena_ = std::make_shared<detail::NodeArena>();
    XmlNode* root = arena_->Make(name);
    // Points at the root but shares ownership of the arena, so holding the root holds every node.
    result_ = XmlNodePtr(arena_, root);
    current_ = root;
    return true;
  }
  // The root is not on the stack while it is the current element, so its child sees size 0 and an
  // element kMaxNestingDepth levels down sees one less than the limit and is still accepted. The
  // limit also bounds the recursion of Write and WriteIndented over a parsed tree.
  if (stack_.size() >= kMaxNestingDepth) return false;
  XmlNode* element = arena_->Make(name);
  // The parent's list points at the child without owning it: the root's
  // pointer owns them all.
  current_->AddChild(XmlNodePtr(XmlNodePtr(), element));
  stack_.push_back(current_);
  current_ = element;
  return true;
}

void ExpatParserWrapper::OnEndElement() {
  // Reached at the root's end tag. For <a><b/></a>, starting b puts a on the stack and makes b
  // current, ending b makes a current again, and ending a finds the stack empty and leaves
  // current_ on the root.
  if (stack_.empty()) return;
  current_ = stack_.back();
  stack_.pop_back();
}

bool ExpatParserWrapper::OnCharacterData(const char* data, int size) {
  // Without an open element there is no node to take the text, so the parse is stopped.
  if (!current_) return false;
  current_->AppendText(data, static_cast<std::size_t>(size));
  return true;
}

}  // namespace fabric::Serialization::ExpatXml
