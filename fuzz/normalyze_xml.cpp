// The XML normaliser. A refusal is one of its two documented errors and
// leaves the output alone; a document it accepts gives a document that it
// accepts again and that normalises to itself.
#include <stdexcept>
#include <string>

#include "Loom/xml_normaliser/normalyze_xml.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::normalyze_xml {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  std::string out = "untouched";
  try {
    Loom::Xml::NormalyzeXML(data, size, out);
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    Check(what == "Cannot parse input XML doc" || what == "Document transformation error",
          "a refusal names its cause: " + what);
    Check(out == "untouched", "a refusal leaves the output alone");
    return 0;
  }
  std::string again;
  try {
    Loom::Xml::NormalyzeXML(out, again);
  } catch (const std::runtime_error& e) {
    throw Finding(std::string("normalised output is refused: ") + e.what());
  }
  Check(again == out, "normalised output normalises to itself");
  return 0;
}

}  // namespace fuzz::normalyze_xml
