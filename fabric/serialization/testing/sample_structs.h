// Structures and strategies that the serialization tests share: every kind of
// field, a base structure, optional and later-minor fields, a versioning wire
// strategy and a file strategy that writes enumerations by name.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fabric/serialization/container.h"
#include "fabric/serialization/strategy.h"
#include "fabric/serialization/struct_decl.h"

namespace fabric::Serialization::samples {

// ---- Test-only value types ------------------------------------------------------

// An enumeration struct with a name table, as the framework's enumerations are.
struct Color {
  // The values leave gaps, so a number such as 3 fits the underlying int and is still unlisted;
  // the tests use it to provoke a rejection.
  enum Type : int { Red = 1, Green = 2, Blue = 4 };
  Type value = Red;
  static const char* Name(Type t) {
    switch (t) {
      case Red: return "Red";
      case Green: return "Green";
      case Blue: return "Blue";
    }
    // Reached only when t holds a number outside the three enumerators.
    throw std::invalid_argument("Color");
  }
  static Type Check(int n) {
    if (n != Red && n != Green && n != Blue) throw std::invalid_argument("unlisted Color");
    return static_cast<Type>(n);
  }
  friend bool operator==(const Color& a, const Color& b) { return a.value == b.value; }
};

// Holds only listed values.
template <class E>
struct Wrapped {
  using enum_type = E;
  E held;
  const E& Get() const { return held; }
  // Check runs before the assignment, so a rejected value throws and leaves the held one as it
  // was.
  void Set(typename E::Type t) { held.value = E::Check(t); }
  friend bool operator==(const Wrapped& a, const Wrapped& b) { return a.held == b.held; }
};

// A bounded number; bounds are not serialized and not compared.
struct Bounded {
  using value_type = int;
  // Without initializers both bounds are 0 and assignment accepts nothing but 0; Sample sets its
  // range with {5, 0, 10}.
  int value = 0, min = 0, max = 0;
  const int& GetValue() const { return value; }
  // Bounds are inclusive and tested before storing: with 0 to 10, 10 is accepted, while 11 throws
  // and keeps the old value. Copying a whole Bounded uses the implicit assignment instead, which
  // takes the bounds along unchecked.
  Bounded& operator=(const int& v) {
    if (v < min || v > max) throw std::out_of_range("Value out of range");
    value = v;
    return *this;
  }
  friend bool operator==(const Bounded& a, const Bounded& b) { return a.value == b.value; }
};

// Strategies: one that versions and sends enumerations by number, one that
// writes files (no version, enumerations by name).
struct WireStrategy : BasicSerializationStrategy {
  struct WrappedValueAccessor {
    template <class W, class Adapter>
    static void WriteValue(Container& c, const Tag& tag, const W& w, const Adapter*) {
      Adapter::Write(c, tag, w.Get().value);
    }
    template <class W, class Adapter>
    static void ReadValue(const Container& c, const Tag& tag, W& w, const Adapter*) {
      // Reads into a local first, so the number reaches the field only through Set and its check.
      // A stored 3 is read without trouble and then rejected there.
      typename W::enum_type::Type t{};
      Adapter::Read(c, tag, t);
      w.Set(t);
    }
  };
};

// Hides the inherited function of the same name. Serializers call it through S at compile time, so
// the version is neither written nor checked.
struct FileStrategy : BasicSerializationStrategy {
  static constexpr bool UseVersioning() { return false; }
  struct WrappedValueAccessor {
    template <class W, class Adapter>
    static void WriteValue(Container& c, const Tag& tag, const W& w, const Adapter*) {
      c.Set(tag, std::string(W::enum_type::Name(w.Get().value)));
    }
    template <class W, class Adapter>
    static void ReadValue(const Container& c, const Tag& tag, W& w, const Adapter*) {
      std::string name;
      c.Get(tag, name);
      // Matches the exact spelling against the listed names. The list names Color directly, so
      // this accessor reads only wrappers of Color, and a new enumerator must be added here too.
      for (auto t : {Color::Red, Color::Green, Color::Blue})
        if (name == Color::Name(t)) return w.Set(t);
      throw std::invalid_argument("unknown name " + name);
    }
  };
};

// ---- Test structures --------------------------------------------------------------

enum class Shape { Circle = 0, Square = 7 };

struct Point {
  int x = 0;
  int y = 0;
  FABRIC_STRUCT(Point, (1, 0), FABRIC_FIELD(x, 1), FABRIC_FIELD(y, 2))
};

struct Empty {
  FABRIC_STRUCT(Empty, (1, 0))
};

// Declared out of tag order, with every field kind.
struct Sample {
  std::wstring name;
  long long id = 0;
  Point origin;
  std::vector<std::wstring> labels;
  StructList<Point> path;
  Wrapped<Color> color;
  Shape shape = Shape::Circle;
  Bounded level{5, 0, 10};
  // Differs from the declared absent value false, so a reader can tell a field left alone from one
  // found absent.
  bool flag = true;
  std::vector<unsigned char> blob;
  std::int64_t stamp = 0;
  unsigned added = 0;

  // Ids must be unique within the structure: Struct throws on a duplicate, which stops compilation
  // because the declaration is evaluated as a constant. Fields are handled in the order listed
  // here, name first, not by id.
  FABRIC_STRUCT(Sample, (1, 1),
                FABRIC_FIELD_N(name, 3),
                FABRIC_FIELD_N(id, 1),
                FABRIC_FIELD_N(origin, 2),
                FABRIC_FIELD_N(labels, 4),
                FABRIC_FIELD_N(path, 5),
                FABRIC_FIELD_N(color, 6),
                FABRIC_FIELD_N(shape, 7),
                FABRIC_FIELD_N(level, 8),
                FABRIC_FIELD_N(flag, 9).Default(false),
                FABRIC_FIELD_N(blob, 10),
                FABRIC_FIELD_N(stamp, 11),
                FABRIC_FIELD_N(added, 12).SinceMinor(1))
};

struct WithOptional {
  int a = 0;
  bool flag = true;
  std::wstring text = L"ctor";
  Point origin{1, 1};
  // The absent values take both forms: false and the text are assigned, whereas the lambda is
  // callable with a Point& and is therefore invoked on the field.
  FABRIC_STRUCT(WithOptional, (1, 0),
                FABRIC_FIELD(a, 1),
                FABRIC_FIELD(flag, 2).Default(false),
                FABRIC_FIELD(text, 3).Default(L"absent"),
                FABRIC_FIELD(origin, 4).Default([](Point& p) { p = Point{-1, -1}; }))
};

struct Named : Point {
  std::wstring label = L"none";
  // The major version differs from Point's, and under a versioning strategy the base's child
  // container carries Point's own 1.0. The base entry shares the id space of the fields, hence
  // label has 2.
  FABRIC_STRUCT(Named, (2, 0), FABRIC_BASE(Point, 1), FABRIC_FIELD(label, 2))
};

// Gives each field a value unlike its constructor default, so a round trip that loses a field does
// not pass by accident, except where the absent value matches, as with flag.
inline Sample MakeSample() {
  Sample s;
  s.name = L"sample";
  s.id = -5;
  s.origin = Point{3, 4};
  s.labels = {L"a", L"b"};
  s.path.push_back(std::make_shared<Point>(Point{1, 2}));
  s.path.push_back(std::make_shared<Point>(Point{5, 6}));
  s.color.Set(Color::Blue);
  s.shape = Shape::Square;
  // Goes through the checked assignment from int, so the bounds 0 and 10 stay in place.
  s.level = 9;
  s.flag = false;
  s.blob = {1, 2, 3};
  // Needs more than 32 bits, so a narrowing anywhere on the way would change it.
  s.stamp = 1LL << 40;
  s.added = 77;
  return s;
}

}  // namespace fabric::Serialization::samples
