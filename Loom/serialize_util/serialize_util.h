// Turning structures into the text of settings and event files and back.
//
// The XML form is the XML container's text under a document element named
// "root", one element per field (fabric/serialization/xml_container.h); it is
// shown or written in the indented layout (ExpatXml::WriteIndented). The INI
// form is the INI container's text (fabric/serialization/ini_container.h),
// which the container hands out as wide characters, four bytes each in host
// order: turn the buffer into a wide string of size / 4 characters and
// convert it with CommonFiles::conv::ConvertWString before writing it.
#pragma once

#include <string>

#include "Loom/serialize_util/binary_file.h"
#include "Loom/serialize_util/data_format.h"
#include "fabric/serialization/container.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom::SerializeUtil {

template <DataFormat::Type Format>
struct ContainerSelector;

template <>
struct ContainerSelector<DataFormat::Xml> {
  // A new, empty XML container whose document element is "root".
  static fabric::Serialization::ContainerPtr Create();
  // The container over the document in `text`; throws the XML container's
  // InvalidDataError when it is not well-formed.
  static fabric::Serialization::ConstContainerPtr Create(const std::string& text);
};

template <>
struct ContainerSelector<DataFormat::Ini> {
  // A new, empty INI container.
  static fabric::Serialization::ContainerPtr Create();
  // The container over the INI text in `text`, quoted values continued over
  // several lines; throws the INI reader's ParseError.
  static fabric::Serialization::ConstContainerPtr Create(const std::string& text);
};

namespace detail {
// The container's complete byte form in a new buffer; throws
// CommonFiles::Exception when the container cannot render itself.
BinaryBufferP GetBinary(const fabric::Serialization::Container& container);
}  // namespace detail

// Writes `value` into `container` with its serializer under `Strategy` and
// returns the container's complete byte form (what its GetBinary gives) in a
// new buffer. The container keeps the entries written. Throws what the
// serializer throws.
template <class T, class Strategy>
BinaryBufferP Serialize(const T& value, fabric::Serialization::ContainerPtr container,
                        const Strategy* strategy = nullptr) {
  fabric::Serialization::Serializer<T>::Serialize(value, *container, strategy);
  return detail::GetBinary(*container);
}

// Reading one structure from one file of a format, under a strategy.
template <class T, DataFormat::Type Format, class Strategy>
struct Struct {
  // Reads the file at `path` whole, builds the format's container from its
  // bytes and deserializes `object` from it in place, with no check of the
  // file's names. Throws what ReadBinaryFile, the container's parser and the
  // serializer throw; the fields read before a failure keep their new values.
  static void Deserialize(T& object, const std::string& path,
                          const Strategy* strategy = nullptr) {
    const BinaryBufferP bytes = ReadBinaryFile<Format>(path);
    const std::string text(bytes->begin(), bytes->end());
    const fabric::Serialization::ConstContainerPtr container =
        ContainerSelector<Format>::Create(text);
    fabric::Serialization::Serializer<T>::Deserialize(object, *container, strategy);
  }
};

}  // namespace Loom::SerializeUtil
