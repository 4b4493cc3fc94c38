// A declared structure holding every value kind, filled from fuzz input, for
// the value round trips of the text containers: written through a container,
// rendered, read back and deserialized, it must compare equal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fabric/serialization/struct_decl.h"
#include "fuzz/fuzz_target.h"

namespace fuzz {

struct Leaf {
  std::wstring label;
  int number = 0;

  FABRIC_STRUCT(Leaf, (1, 0), FABRIC_FIELD(label, 1), FABRIC_FIELD(number, 2))
};

struct Values {
  char c = 0;
  unsigned char uc = 0;
  short s = 0;
  unsigned short us = 0;
  int i = 0;
  unsigned int u = 0;
  long long ll = 0;
  unsigned long long ull = 0;
  std::string narrow;
  std::wstring wide;
  bool flag = false;
  std::vector<unsigned char> blob;
  std::vector<std::wstring> texts;
  Leaf leaf;
  fabric::Serialization::StructList<Leaf> leaves;

  FABRIC_STRUCT(Values, (1, 0), FABRIC_FIELD(c, 1), FABRIC_FIELD(uc, 2), FABRIC_FIELD(s, 3),
                FABRIC_FIELD(us, 4), FABRIC_FIELD(i, 5), FABRIC_FIELD(u, 6), FABRIC_FIELD(ll, 7),
                FABRIC_FIELD(ull, 8), FABRIC_FIELD(narrow, 9), FABRIC_FIELD(wide, 10),
                FABRIC_FIELD(flag, 11), FABRIC_FIELD(blob, 12), FABRIC_FIELD(texts, 13),
                FABRIC_FIELD(leaf, 14), FABRIC_FIELD(leaves, 15))
};

// What a back end can carry: `Char` tells a byte a char field may hold,
// `Text` a character a text may hold (texts keep the others out).
struct Representable {
  bool (*Char)(unsigned char c);
  bool (*Text)(std::uint32_t c);
};

// Fills every field from the input. Texts are drawn as code points and the
// narrow one written as their UTF-8 bytes.
Values MakeValues(Input& in, const Representable& can);

}  // namespace fuzz
