// A write-only XML container that writes a structure in the indented layout
// (xml_text.h) while the serializer runs, without a tree in between: the text
// that the XML container's tree gives (ContainerImpl::WriteIndented) for the
// same calls, as long as they come in document order, which is how the
// declared serializers write.
//
// Document order: an entry of a level is written once every element opened
// below that level since is complete (it is closed then); a level already
// closed takes nothing more; an array's items are set in ascending index
// order, each at most once (items never set are written empty). A call out
// of that order, a read, and a second entry of one name (which the tree
// would replace) are not what a declared structure does: calls out of order
// and reads throw UnsupportedOperationError, a repeated name is written
// twice.
#pragma once

#include <memory>
#include <string>

#include "fabric/serialization/container.h"

namespace fabric::Serialization::ExpatXml {

class IndentedWriter {
 public:
  // Appends to `out`, which must outlive the writer and every handle.
  explicit IndentedWriter(std::string& out);
  ~IndentedWriter();
  IndentedWriter(const IndentedWriter&) = delete;
  IndentedWriter& operator=(const IndentedWriter&) = delete;

  // Opens the document element `name` (its text as written) and returns the
  // container of its entries. Once per writer.
  ContainerPtr Open(const std::string& name);
  // Closes every element still open; the text in `out` is then complete.
  void Finish();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace fabric::Serialization::ExpatXml
