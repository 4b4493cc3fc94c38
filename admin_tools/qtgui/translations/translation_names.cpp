// Writes the names of every enumeration the desktop client shows
// (ShownEnumerations) as translatable texts, each in the context named after
// its enumeration, to the file given as the only argument: a source file for
// lupdate alone, never compiled. The names live in the enumerations' tables,
// which lupdate cannot read.
#include <cstdio>
#include <tuple>

#include "admin_tools/qtgui/src/shown_enumerations.h"

namespace {

template <class E>
void WriteNames(std::FILE* out) {
  for (const Loom::Settings::EnumName& row : E::kNames)
    std::fprintf(out, "    QT_TRANSLATE_NOOP(\"%s\", \"%s\"),\n", E::kEnumName, row.name);
}

template <class... E>
void WriteEveryEnumeration(std::FILE* out, std::tuple<E...>*) {
  (WriteNames<E>(out), ...);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("// Written by qtgui_translation_names for lupdate: the names the client\n"
             "// shows of each enumeration in ShownEnumerations.\n"
             "static const char* const kNames[] = {\n",
             out);
  WriteEveryEnumeration(out, static_cast<VigilManager::ShownEnumerations*>(nullptr));
  std::fputs("};\n", out);
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  if (std::fclose(out) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
