// The XML container: the back end in which settings and event files are
// written and from which settings files are read.
//
// Text form. One element per entry, named by the tag's name in the locale's
// multibyte text (the tag id is never used); a structure level is an element
// holding its entries as children, in insertion or document order:
//
//   <root><Enabled>yes</Enabled><Count>5</Count><Paths>
//   <Paths.element>/tmp</Paths.element><Paths.element>/var</Paths.element>
//   </Paths><Limits><Max>-1</Max></Limits></root>
//                                   (shown on three lines, written as one)
//
//   integers        decimal, "-" for negative values, no grouping
//   char            the byte itself; read back as the one byte of the text,
//                   or as its first non-blank byte when there are more
//   bool            "yes" / "no"; read also "true"/"false", "1"/"0", any case
//   narrow string   the bytes up to the first NUL
//   wide string     converted to the locale's multibyte text
//   byte vector     standard Base64 with padding, no line breaks
//   version         "<major>.<minor>", both decimal
//   array N         its items are the children named "N.element" (or, from
//                   older files, "element"); other children are not items
//
// The writer adds nothing: no declaration, no line breaks, no attributes, no
// empty-element form. In text "<", ">" and "&" become "&lt;", "&gt;" and
// "&amp;", and a carriage return "&#13;" (a reader would take a raw one for a
// line feed); a character that XML 1.0 does not allow in a document (the control
// characters other than tab, line feed and carriage return, U+FFFE, U+FFFF,
// bytes that are not UTF-8, values that are not Unicode scalar values) is
// written as "?", so the output always parses. Every other byte is kept.
//
// The reader takes any well-formed document (as UTF-8 unless it declares
// another encoding); attributes, comments, processing instructions and the
// document type are ignored, CDATA is text, prefixes are part of the name.
// Character data directly inside an element, between its children too, is
// that element's text.
#pragma once

#include <cstddef>
#include <exception>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fabric/serialization/container.h"

struct XML_ParserStruct;

namespace fabric::Serialization::ExpatXml {

class XmlNode;
using XmlNodePtr = std::shared_ptr<XmlNode>;

// A new writable container over an empty root element named `root_name`.
ContainerPtr CreateContainer(const std::string& root_name);

// The container over the root element of the document `xml` (all its bytes).
// Throws InvalidDataError when the text is not a well-formed document or
// nests elements deeper than kMaxNestingDepth below the root; propagates
// std::bad_alloc.
ConstContainerPtr CreateContainerFromXml(const std::string& xml);
ConstContainerPtr CreateContainerFromXml(const char* begin, const char* end);
// The same for everything `in` yields until end of file or failure.
ConstContainerPtr CreateContainerFromXml(std::istream& in);

// Appends the document that `container` (a handle of this back end) roots in
// the indented layout (xml_text.h), without a declaration. Throws
// UnsupportedOperationError for another back end's container and for an
// element with both text and children.
void WriteIndented(const Container& container, std::string& out);

// One element: its name, its text (all character data directly inside it, in
// document order) and its children. Nodes that code makes are shared by the
// parent's list and every handle over them. The nodes of a parsed document
// come from one arena that the document owns: the pointer to its root owns
// the arena, the parent's list only points at them, so whatever reaches a
// child keeps the root's pointer (or a handle made from it) alive. Names
// compare whole and case-sensitively.
class XmlNode {
 public:
  explicit XmlNode(std::string name, std::string text = std::string());
  XmlNode(const XmlNode&) = delete;
  XmlNode& operator=(const XmlNode&) = delete;

  const std::string& GetName() const { return name_; }
  const std::string& GetText() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  void AppendText(const char* data, std::size_t size) { text_.append(data, size); }
  const std::vector<XmlNodePtr>& GetChildren() const { return children_; }

  void AddChild(XmlNodePtr child);
  bool IsChildExists(const std::string& name) const;
  // The first child named `name`, or an empty pointer.
  XmlNodePtr GetContainerElement(const std::string& name) const;
  // Puts `element` in the place of the first child of the same name, or
  // appends it when there is none.
  void SetContainerElement(XmlNodePtr element);

  // A new element `name` holding `count` empty items.
  static XmlNodePtr CreateArray(const std::string& name, unsigned count);
  // This node's name followed by ".element".
  std::string GetArrayElementNodeName() const;
  XmlNodePtr CreateArrayElement() const;
  XmlNodePtr CreateArrayElement(std::string text) const;
  // The index-th item child, or an empty pointer.
  XmlNodePtr GetArrayElement(unsigned index) const;
  // Puts `element` in the place of the index-th item; false when there are
  // not that many items.
  bool SetArrayElement(unsigned index, XmlNodePtr element);
  unsigned CountArrayElements() const;

  // Replaces `names` with every child's name as wide text, in order,
  // duplicates included; returns true. Throws fabric::Error when a name does
  // not convert through the locale.
  bool GetFieldNames(std::vector<std::wstring>& names) const;

  // Appends the element, its text and its children as XML text.
  void Write(std::string& out) const;
  // Appends the element in the indented layout (xml_text.h), `level` levels
  // below the document element. Throws UnsupportedOperationError for an
  // element with both text and children, which only a parsed document has.
  void WriteIndented(unsigned level, std::string& out) const;

 private:
  bool IsArrayItemName(const std::string& name) const;
  // The position in children_ of the index-th item, or children_.size().
  std::size_t FindArrayElement(unsigned index) const;
  void ReplaceChild(std::size_t position, XmlNodePtr element);

  std::string name_;
  std::string text_;
  std::vector<XmlNodePtr> children_;
  // The positions in children_ of the array items, in order: item i is found
  // without a scan, and a const tree is never written to by reads.
  std::vector<std::size_t> item_positions_;
};

// Handle over one element seen as a structure level. Handles are views: what
// is written through one is seen through all handles over the same node.
// `keep` owns the tree the node lies in when `node` itself does not own it
// (a node of a parsed document's arena); the handles made from this one
// keep it too.
class ContainerImpl : public Container {
 public:
  explicit ContainerImpl(XmlNodePtr node, std::shared_ptr<const void> keep = nullptr);

  bool Exists(const Tag& tag) const override;
  bool GetFieldNames(std::vector<std::wstring>& names) const override;
  void Set(const Tag& tag, const version_t& version) override;
  void Get(const Tag& tag, version_t& version) const override;
  using Container::Set;

  FABRIC_SERIALIZATION_CONTAINER_KIND_OVERRIDES

  // Always appends a new element, even when one of that name exists.
  ArrayPtr CreateArray(const Tag& tag, unsigned count) override;
  ConstArrayPtr GetArray(const Tag& tag) const override;
  ArrayPtr GetArray(const Tag& tag) override;
  ContainerPtr CreateContainer(const Tag& tag) override;
  ConstContainerPtr GetContainer(const Tag& tag) const override;
  ContainerPtr GetContainer(const Tag& tag) override;
  // The element as the document root; always true.
  bool GetBinary(std::vector<unsigned char>& out, bool append) const override;
  // Appends the element as the document root in the indented layout
  // (xml_text.h), without a declaration.
  void WriteIndented(std::string& out) const;

 private:
  // The first child named after the tag; ContainerElementAccessError "not
  // found" when there is none.
  XmlNodePtr Entry(const Tag& tag) const;
  void SetText(const Tag& tag, std::string text);
  template <class T>
  void GetValue(const Tag& tag, T& value) const;
  std::shared_ptr<const void> Keep() const;

  XmlNodePtr node_;
  std::shared_ptr<const void> keep_;
};

// Handle over one element seen as an array of its item children.
class ArrayImpl : public Array {
 public:
  explicit ArrayImpl(XmlNodePtr node, std::shared_ptr<const void> keep = nullptr);

  unsigned Size() const override;
  using Array::Set;

  FABRIC_SERIALIZATION_ARRAY_KIND_OVERRIDES

  ArrayPtr CreateArray(unsigned index, unsigned count) override;
  ConstArrayPtr GetArray(unsigned index) const override;
  ArrayPtr GetArray(unsigned index) override;
  ContainerPtr CreateContainer(unsigned index) override;
  ConstContainerPtr GetContainer(unsigned index) const override;
  ContainerPtr GetContainer(unsigned index) override;

 private:
  // Item `index`; ArrayElementAccessError "not found" beyond the last.
  XmlNodePtr Item(unsigned index) const;
  // Puts `element` in the place of item `index`, or throws "not found" and
  // changes nothing.
  void Replace(unsigned index, XmlNodePtr element);
  template <class T>
  void GetValue(unsigned index, T& value) const;
  std::shared_ptr<const void> Keep() const;

  XmlNodePtr node_;
  std::shared_ptr<const void> keep_;
};

namespace detail {
class NodeArena;
}

// Builds the element tree of one document from the events of an expat
// parser, its nodes in an arena of the document. One object per document.
class ExpatParserWrapper {
 public:
  ExpatParserWrapper();
  ~ExpatParserWrapper();
  ExpatParserWrapper(const ExpatParserWrapper&) = delete;
  ExpatParserWrapper& operator=(const ExpatParserWrapper&) = delete;

  // Hands the next part of the document to the parser, `final` on the last.
  // False once the document is known to be malformed or too deep; rethrows a
  // failure (std::bad_alloc) met while building the tree.
  bool Parse(const char* begin, const char* end, bool final);
  // The root element, owning the document's arena; empty until the first
  // start tag.
  XmlNodePtr GetResult() const { return result_; }

 private:
  friend struct ExpatHandlers;

  // Each returns false to stop the parser.
  bool OnStartElement(const char* name);
  void OnEndElement();
  bool OnCharacterData(const char* data, int size);

  XML_ParserStruct* parser_;
  std::shared_ptr<detail::NodeArena> arena_;
  XmlNodePtr result_;
  // The open ancestors of current_, outermost first; they are owned by the
  // tree under result_.
  std::vector<XmlNode*> stack_;
  XmlNode* current_ = nullptr;
  bool failed_ = false;
  std::exception_ptr failure_;
};

}  // namespace fabric::Serialization::ExpatXml
