// The INI container's reader, both modes, narrow or wide text. What it reads
// is written again and read back in the same mode: the same tree (names,
// order, kinds of node and their texts), and a text that writes unchanged.
// A value round trip follows: every value kind, written and read back.
#include <cstring>
#include <string>

#include "fabric/error/error.h"
#include "fabric/serialization/carried_text.h"
#include "fabric/serialization/ini_container.h"
#include "fabric/serialization/ini_reader.h"
#include "fabric/serialization/strategy.h"
#include "fuzz/fuzz_target.h"
#include "fabric/text/string_conv.h"
#include "fuzz/values.h"

namespace fuzz::ini_container {

using namespace fabric::Serialization;
using IniFile::detail::ArrayValue;
using IniFile::detail::ContainerValue;
using IniFile::detail::OrdinalValue;
using IniFile::detail::StringValue;
using IniFile::detail::Value;

namespace {

const ContainerValue& Root(const ConstContainerPtr& c) {
  return *static_cast<const IniFile::ContainerImpl&>(*c).Node();
}

std::wstring Written(const Container& c) {
  std::vector<unsigned char> bytes;
  Check(c.GetBinary(bytes, false), "a tree read from text renders");
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  if (!bytes.empty()) std::memcpy(text.data(), bytes.data(), bytes.size());
  return text;
}

bool SameNode(const Value& a, const Value& b);

bool SameContainer(const ContainerValue& a, const ContainerValue& b) {
  std::vector<std::wstring> names_a, names_b;
  a.GetFieldNames(names_a);
  b.GetFieldNames(names_b);
  if (names_a != names_b) return false;
  for (const std::wstring& name : names_a)
    if (!SameNode(*a.FindValue(name), *b.FindValue(name))) return false;
  return true;
}

bool SameNode(const Value& a, const Value& b) {
  if (a.GetType() != b.GetType()) return false;
  switch (a.GetType()) {
    case Value::Ordinal:
      return static_cast<const OrdinalValue&>(a).Text() ==
             static_cast<const OrdinalValue&>(b).Text();
    case Value::String:
      return static_cast<const StringValue&>(a).Text() ==
             static_cast<const StringValue&>(b).Text();
    case Value::ArrayType: {
      const auto& x = static_cast<const ArrayValue&>(a);
      const auto& y = static_cast<const ArrayValue&>(b);
      if (x.GetSize() != y.GetSize()) return false;
      for (unsigned i = 0; i < x.GetSize(); ++i)
        if (!x.Get(i) || !y.Get(i) || !SameNode(*x.Get(i), *y.Get(i))) return false;
      return true;
    }
    case Value::ContainerType:
      return SameContainer(static_cast<const ContainerValue&>(a),
                           static_cast<const ContainerValue&>(b));
  }
  return false;
}

void TreeRoundTrip(const ConstContainerPtr& first, bool multiline) {
  const std::wstring written = Written(*first);
  ConstContainerPtr second;
  try {
    second = multiline ? IniFile::CreateContainerWithMultilineSupport(written)
                       : IniFile::CreateContainer(written);
  } catch (const fabric::Error& e) {
    throw Finding(std::string("the written text is refused: ") + e.what());
  }
  Check(SameContainer(Root(first), Root(second)), "parse, write, parse gives the same tree");
  Check(Written(*second) == written, "the tree read back writes the same text");
}

bool AnyChar(unsigned char c) { return c < 0x80; }  // one byte of its own in UTF-8
bool AnyText(std::uint32_t) { return true; }

// Whether every text of `values` is one the reading takes (carried_text.h).
bool Carried(const Values& values) {
  bool carried = IsCarriedText(fabric::text::string_conv<wchar_t, char>(values.narrow)) &&
                 IsCarriedText(values.wide) && IsCarriedText(values.leaf.label);
  for (const std::wstring& text : values.texts) carried = carried && IsCarriedText(text);
  for (const auto& leaf : values.leaves) carried = carried && IsCarriedText(leaf->label);
  return carried;
}

// Any text is written and parses back to the same text; reading a value
// takes it only when no character of it is one another form cannot carry,
// and refuses it as that setting's invalid data otherwise.
void ValueRoundTrip(Input& in) {
  const Values values = MakeValues(in, Representable{&AnyChar, &AnyText});
  auto c = IniFile::CreateContainer();
  Serialize<BasicSerializationStrategy>(values, *c);
  const std::wstring written = Written(*c);
  const auto back = IniFile::CreateContainerWithMultilineSupport(written);
  Check(Written(*back) == written, "values read back write the same text");
  const bool carried = Carried(values);
  Values read;
  try {
    Deserialize<BasicSerializationStrategy>(read, *back);
  } catch (const ContainerElementAccessError& e) {
    Check(!carried && e.Reason() == ContainerElementAccessError::InvalidData,
          "a value refused that every form carries: " + std::string(e.what()));
    return;
  }
  Check(carried, "a text read that another form cannot carry");
  Check(read == values, "every value kind reads back as written");
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input in(data, size);
  const std::uint8_t mode = in.Byte();
  if (mode & 4) {
    ValueRoundTrip(in);
    return 0;
  }
  const bool multiline = mode & 1;
  const bool wide = mode & 2;
  const std::string bytes = in.Rest();
  ConstContainerPtr first;
  try {
    if (wide) {
      std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
      if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
      first = multiline ? IniFile::CreateContainerWithMultilineSupport(text)
                        : IniFile::CreateContainer(text);
    } else {
      first = multiline ? IniFile::CreateContainerWithMultilineSupport(bytes)
                        : IniFile::CreateContainer(bytes);
    }
  } catch (const fabric::Error&) {
    return 0;  // malformed text, or narrow text the locale cannot convert
  }
  TreeRoundTrip(first, multiline);
  return 0;
}

}  // namespace fuzz::ini_container
