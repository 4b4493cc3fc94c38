// A write-only INI container that writes a structure's INI text while the
// serializer runs, without the node tree and without wide text in between:
// the bytes of the INI container's text (ini_container.h, GetBinary) for the
// same calls, converted to the locale's multibyte text as
// CommonFiles::conv::ConvertWString converts it ("?" for a character the
// locale cannot express).
//
// The text's layout is the container's: a container's own values first, one
// Name=value line each (an array of simple values one line per item), then
// its sections, each "[path]" line followed by the section's values and its
// own sections. Key lines go out as they come; the sections of an open
// container are held back until it is complete, so that a nested structure
// written before a later value of its parent still follows that value.
//
// Document order, as the declared serializers write: an entry of a level is
// written once every container or array opened below that level since is
// complete (it is closed then); a level already closed takes nothing more;
// an array's items are set in ascending index order, each at most once. A
// call out of that order, a read, a second entry of one name in one
// container (which the container would replace in its place), and an array
// inside an array (which the container refuses as well) throw
// UnsupportedOperationError. An index past an array's size throws
// ArrayElementAccessError, as the container does.
//
// Texts in the locale's multibyte encoding (std::string values) are read as
// the container reads them: up to their first NUL byte, and one that does not
// convert throws fabric::Error. The locale must not change while a writer is
// in use, and must write ASCII characters as themselves (every locale the C
// library builds does). Tag names are kept by pointer, as Tag keeps them
// (static literals).
#pragma once

#include <memory>
#include <string>

#include "fabric/serialization/container.h"

namespace fabric::Serialization::IniFile {

// How quoted values are written: as they are (settings files keep their
// format: a value may span lines, and every byte reads back), or with every
// control character escaped as common_files/control_escape.h writes it, CR
// and LF as \r and \n among them (event records, which a person or a script
// reads: a value from outside can neither start a line of its own nor send a
// terminal its sequences). A char value that is a control character is then
// quoted too. Quotes and backslashes get a backslash before them either way.
enum class LineBreaks { Keep, Escape };

class TextWriter {
 public:
  struct State;

  // What one writer leaves to the next: its levels and their buffers, made
  // once for many texts (one per event record) rather than once per text.
  // A writer takes them over when no handle of the writer before is left;
  // otherwise it makes its own. One writer at a time per room.
  class Room {
   private:
    friend class TextWriter;
    std::shared_ptr<State> state_;
  };

  // Appends to `out`, which must outlive the writer and every handle. After
  // an exception `out` may hold part of the text.
  TextWriter(std::string& out, LineBreaks breaks);
  TextWriter(std::string& out, LineBreaks breaks, Room& room);
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // The container of the structure's values (the text's top level, without
  // a section line). Once per writer.
  ContainerPtr Root();
  // Closes every level still open and appends the sections held back; the
  // text in `out` is then complete. False when an array item was never set:
  // the container's GetBinary refuses such a tree, as its place cannot be
  // shown in the text.
  bool Finish();

 private:
  std::shared_ptr<State> state_;
};

}  // namespace fabric::Serialization::IniFile
