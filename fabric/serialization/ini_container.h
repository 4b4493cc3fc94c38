// The INI container: the text back end in which settings files are written.
//
// Entries are addressed by the tag's name (the id plays no part), kept in the
// order of their first insertion, and held as text that every typed read
// converts again. The text (GetBinary) is written in two passes per
// container, simple values first, then nested sections:
//
//   Count=5                 a number, flag ("yes"/"no"), char or Base64 blob;
//                           an unquoted text read from a file that begins or
//                           ends with a quote or blank is written in quotes
//   Path="/tmp/a b"         a text, quoted; '"' and '\' get a '\' before them,
//                           line breaks are written as they are
//   Masks="a.log"           an array of simple values: one line per element,
//   Masks="b.tmp"           all under the array's name
//   [Limits]                a nested container: a section named by the path
//   Max=10                  of names from the root, joined by ':'
//   [Rules]                 an array of containers: one section per element
//   Name="first"
//   [Rules]
//   Name="second"
//   [Rules:Sub]             ...whose own sections follow each element
//
// Lines end with a single line feed; there are no blank lines, comments or
// blanks around '='. An empty array leaves no trace. A version pair is the
// quoted text "major.minor". A text read as a narrow or wide string holds
// only characters every form carries (carried_text.h): one with a NUL or
// another control character than tab, line feed and carriage return is
// refused as invalid data (ContainerElementAccessError or
// ArrayElementAccessError, reason 3). GetBinary yields the wide characters
// of the text as 4-byte code units in native byte order, without terminator
// or mark.
// ini_reader.h reads this text back; ini_text_writer.h writes the same text
// straight from a structure, in the locale's multibyte encoding.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fabric/serialization/container.h"

namespace fabric::Serialization::IniFile {

namespace detail {

// A node of the tree. Nodes are shared by their parent and by every handle
// over them; Set replaces a node, it never changes one in place.
class Value {
 public:
  enum TypeEnum { Ordinal = 1, String = 2, ArrayType = 3, ContainerType = 4 };

  virtual ~Value() = default;
  virtual TypeEnum GetType() const = 0;
  // Appends this node's text, found under `name` in the section `path`
  // (empty for the root). `sections` selects the pass: false writes key
  // lines, true writes section blocks. Puts `out` into a failed state when
  // the node cannot be written (an array element never filled).
  virtual void Write(bool sections, const std::wstring& path, const std::wstring& name,
                     std::wostream& out) const = 0;
};

using ValuePtr = std::shared_ptr<Value>;

// A value written without quotes: numbers, flags, chars, Base64 blobs, and
// whatever the reader found unquoted. Convert reads the text as a type and
// returns false when it does not convert.
class OrdinalValue : public Value {
 public:
  explicit OrdinalValue(std::wstring text) : text_(std::move(text)) {}
  // Converts through the locale; throws fabric::Error when it cannot.
  explicit OrdinalValue(const std::string& text);

  TypeEnum GetType() const override { return Ordinal; }
  void Write(bool sections, const std::wstring& path, const std::wstring& name,
             std::wostream& out) const override;

  const std::wstring& Text() const { return text_; }

#define FABRIC_INI_DECLARE_CONVERT(T) bool Convert(T& value) const;
  FABRIC_SERIALIZATION_FOR_EACH_KIND(FABRIC_INI_DECLARE_CONVERT)
#undef FABRIC_INI_DECLARE_CONVERT

 private:
  std::wstring text_;
};

// A value written in double quotes, with escapes.
class StringValue : public Value {
 public:
  // Puts a backslash before each double quote and backslash it is given.
  struct Escaper {
    std::wstring& out;
    void operator()(wchar_t c) const;
  };

  explicit StringValue(std::wstring text) : text_(std::move(text)) {}
  // Converts through the locale; throws fabric::Error when it cannot.
  explicit StringValue(const std::string& text);

  TypeEnum GetType() const override { return String; }
  void Write(bool sections, const std::wstring& path, const std::wstring& name,
             std::wostream& out) const override;

  const std::wstring& Text() const { return text_; }
  void Get(std::wstring& value) const { value = text_; }
  // Converts through the locale; throws fabric::Error when it cannot.
  void Get(std::string& value) const;

  static std::wstring EscapeString(const std::wstring& text);

 private:
  std::wstring text_;
};

// Elements in order; an element never filled holds an empty pointer.
class ArrayValue : public Value {
 public:
  ArrayValue() = default;
  explicit ArrayValue(unsigned count) : elements_(count) {}

  TypeEnum GetType() const override { return ArrayType; }
  void Write(bool sections, const std::wstring& path, const std::wstring& name,
             std::wostream& out) const override;

  unsigned GetSize() const { return static_cast<unsigned>(elements_.size()); }
  // `index` is below GetSize().
  const ValuePtr& Get(unsigned index) const { return elements_[index]; }
  void Set(unsigned index, ValuePtr node) { elements_[index] = std::move(node); }
  void PushBack(ValuePtr node) { elements_.push_back(std::move(node)); }

 private:
  std::vector<ValuePtr> elements_;
};

// Named entries in insertion order; names are unique and every entry holds a
// node.
class ContainerValue : public Value {
 public:
  using Entry = std::pair<std::wstring, ValuePtr>;

  // Whole-string, case-sensitive match of an entry's name.
  struct SearchByTagPred {
    const std::wstring& name;
    bool operator()(const Entry& entry) const { return entry.first == name; }
  };

  TypeEnum GetType() const override { return ContainerType; }
  void Write(bool sections, const std::wstring& path, const std::wstring& name,
             std::wostream& out) const override;
  // Writes this container as the root: its key lines, then its sections.
  void Write(std::wostream& out) const;

  // The node under `name`, or an empty pointer.
  ValuePtr FindValue(const std::wstring& name) const;
  bool ValueExists(const std::wstring& name) const { return FindValue(name) != nullptr; }
  // Replaces the node of the entry `name`, keeping its place, or appends a
  // new entry.
  void InsertValue(const std::wstring& name, ValuePtr node);
  // Replaces `names` with the entry names in order.
  void GetFieldNames(std::vector<std::wstring>& names) const;

 private:
  void WriteEntries(bool sections, const std::wstring& path, std::wostream& out) const;

  std::vector<Entry> entries_;
  // Each entry's position in entries_ by name: files with many keys are
  // read without a scan per key.
  std::unordered_map<std::wstring, std::size_t> positions_;
};

}  // namespace detail

// A new, empty, writable container.
ContainerPtr CreateContainer();

// A view onto a ContainerValue; handles over one node see each other's
// changes.
class ContainerImpl : public Container {
 public:
  ContainerImpl();
  explicit ContainerImpl(std::shared_ptr<detail::ContainerValue> node);

  bool Exists(const Tag& tag) const override;
  bool GetFieldNames(std::vector<std::wstring>& names) const override;
  void Set(const Tag& tag, const version_t& version) override;
  void Get(const Tag& tag, version_t& version) const override;
  using Container::Set;

  FABRIC_SERIALIZATION_CONTAINER_KIND_OVERRIDES

  // Replaces any entry of the name.
  ArrayPtr CreateArray(const Tag& tag, unsigned count) override;
  // Read-only: a missing name gives a new empty array and a simple value or
  // container a one-element array holding it; nothing is inserted.
  ConstArrayPtr GetArray(const Tag& tag) const override;
  ArrayPtr GetArray(const Tag& tag) override;
  // Replaces any entry of the name.
  ContainerPtr CreateContainer(const Tag& tag) override;
  // Read-only: a missing name gives a new empty container, not inserted.
  ConstContainerPtr GetContainer(const Tag& tag) const override;
  ContainerPtr GetContainer(const Tag& tag) override;
  // The INI text of this subtree as wide characters (see the top of this
  // file). False, with `out` untouched, when an array element was never
  // filled: its place cannot be shown in the text.
  bool GetBinary(std::vector<unsigned char>& out, bool append) const override;

  // The node behind this handle.
  const std::shared_ptr<detail::ContainerValue>& Node() const { return node_; }

 private:
  template <class T>
  void GetTyped(const Tag& tag, T& value) const;

  std::shared_ptr<detail::ContainerValue> node_;
};

// A view onto an ArrayValue. Arrays cannot nest here: CreateArray throws
// UnsupportedOperationError.
class ArrayImpl : public Array {
 public:
  explicit ArrayImpl(std::shared_ptr<detail::ArrayValue> node);

  unsigned Size() const override;
  using Array::Set;

  FABRIC_SERIALIZATION_ARRAY_KIND_OVERRIDES

  ArrayPtr CreateArray(unsigned index, unsigned count) override;
  // Read-only: a simple value or container gives a one-element array.
  ConstArrayPtr GetArray(unsigned index) const override;
  ArrayPtr GetArray(unsigned index) override;
  ContainerPtr CreateContainer(unsigned index) override;
  ConstContainerPtr GetContainer(unsigned index) const override;
  ContainerPtr GetContainer(unsigned index) override;

  const std::shared_ptr<detail::ArrayValue>& Node() const { return node_; }

 private:
  void CheckIndex(unsigned index) const;
  // The filled element at `index`; ArrayElementAccessError "not found" for an
  // empty element or an index out of range.
  const detail::ValuePtr& Element(unsigned index) const;
  template <class T>
  void GetTyped(unsigned index, T& value) const;

  std::shared_ptr<detail::ArrayValue> node_;
};

}  // namespace fabric::Serialization::IniFile
