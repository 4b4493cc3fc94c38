// Tests only: a settings structure in its three forms (XML file text, INI
// file text, wire container) and what reading a form says.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "Loom/settings/checked_file_strategy.h"
#include "common_files/exception.h"
#include "fabric/serialization/ini_container.h"
#include "fabric/serialization/ini_reader.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/struct_decl.h"
#include "fabric/serialization/xml_container.h"

namespace Loom::Settings::testing {

using File = CheckedFileSerializationStrategy;
using Wire = Loom::protocol::ProtocolSerializationStrategy;

// The text of `value` written as an XML settings file (not re-indented).
template <class T>
std::string XmlText(const T& value) {
  auto c = fabric::Serialization::ExpatXml::CreateContainer("root");
  fabric::Serialization::Serialize<File>(value, *c);
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(c->GetBinary(bytes, false));
  return std::string(bytes.begin(), bytes.end());
}

// The text of `value` written as an INI settings file.
template <class T>
std::wstring IniText(const T& value) {
  auto c = fabric::Serialization::IniFile::CreateContainer();
  fabric::Serialization::Serialize<File>(value, *c);
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(c->GetBinary(bytes, false));
  return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                      bytes.size() / sizeof(wchar_t));
}

// `xml` with the text of the first element `field` that follows the first
// `scope` (an opening tag such as "<CommonSettings>", or "<root>") replaced
// by `value`. A field that is not there fails the test.
inline std::string WithXmlValue(std::string xml, const std::string& scope,
                                const std::string& field, const std::string& value) {
  const std::size_t from = xml.find(scope);
  const std::size_t open = from == std::string::npos ? from : xml.find("<" + field + ">", from);
  const std::size_t close =
      open == std::string::npos ? open : xml.find("</" + field + ">", open);
  if (close == std::string::npos) {
    ADD_FAILURE() << "no " << field << " after " << scope << " in " << xml;
    return xml;
  }
  const std::size_t start = open + field.size() + 2;
  return xml.replace(start, close - start, value);
}

// `xml` with `extra` inserted right after the first `scope`.
inline std::string WithXmlInserted(std::string xml, const std::string& scope,
                                   const std::string& extra) {
  const std::size_t at = xml.find(scope);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no " << scope << " in " << xml;
    return xml;
  }
  return xml.insert(at + scope.size(), extra);
}

// Runs `read`; "ok", or the bare message of what it threw.
template <class F>
std::string Outcome(F&& read) {
  try {
    read();
  } catch (const CommonFiles::Exception& e) {
    return e.Description();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "ok";
}

// Reads an XML settings file as the control tool does: schema check, then
// the fields, into `target`.
template <class T>
std::string ReadXml(const std::string& xml, T& target) {
  return Outcome([&] {
    auto c = fabric::Serialization::ExpatXml::CreateContainerFromXml(xml);
    fabric::Serialization::ValidateSchema<File>(target, *c);
    fabric::Serialization::Deserialize<File>(target, *c);
  });
}

template <class T>
std::string ReadIni(const std::wstring& ini, T& target) {
  return Outcome([&] {
    auto c = fabric::Serialization::IniFile::CreateContainerWithMultilineSupport(ini);
    fabric::Serialization::ValidateSchema<File>(target, *c);
    fabric::Serialization::Deserialize<File>(target, *c);
  });
}

// The version entry of a wire container, as "major.minor".
inline std::string WireVersion(const fabric::Serialization::Container& c) {
  fabric::Serialization::version_t v(0, 0);
  c.Get(fabric::Serialization::kVersionTag, v);
  return std::to_string(v.first) + "." + std::to_string(v.second);
}

// `value` written on the wire.
template <class T>
fabric::Serialization::ContainerPtr WireContainer(const T& value) {
  auto c = Loom::protocol::create_container();
  Loom::protocol::def_serialize(value, c);
  return c;
}

template <class T>
std::string ReadWire(const fabric::Serialization::ContainerPtr& c, T& target) {
  return Outcome([&] { Loom::protocol::def_deserialize(target, c); });
}

// Written in every form and read back into a fresh structure, each equal to
// `value`.
template <class T>
void ExpectEveryFormRoundTrips(const T& value) {
  T from_wire;
  EXPECT_EQ(ReadWire(WireContainer(value), from_wire), "ok");
  EXPECT_TRUE(from_wire == value) << "wire";
  T from_xml;
  EXPECT_EQ(ReadXml(XmlText(value), from_xml), "ok");
  EXPECT_TRUE(from_xml == value) << "xml";
  T from_ini;
  EXPECT_EQ(ReadIni(IniText(value), from_ini), "ok");
  EXPECT_TRUE(from_ini == value) << "ini";
}

}  // namespace Loom::Settings::testing
