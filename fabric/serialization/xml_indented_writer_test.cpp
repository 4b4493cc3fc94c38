/*
 * Checks the indented writer against literal texts and against the tree-based route, which has to
 * give the same bytes. Straight and FromTree serialize one sample value through either route. The
 * other tests drive the handles by hand to reach the indentation limit, array gaps and refused
 * calls, and the last one covers WriteIndented on parsed documents alone.
 */
#include "fabric/serialization/xml_indented_writer.h"

#include <string>

#include <gtest/gtest.h>

#include "fabric/serialization/errors.h"
#include "fabric/serialization/testing/sample_structs.h"
#include "fabric/serialization/xml_container.h"

namespace fabric::Serialization::ExpatXml {
namespace {

using samples::FileStrategy;
using samples::MakeSample;
using samples::Sample;

// Points to nothing, so only its type can tell Serialize anything.
constexpr const FileStrategy* kFile = nullptr;

std::string Straight(const Sample& value) {
  std::string out;
  IndentedWriter writer(out);
  // The root handle is a temporary that is gone after this statement; the element itself stays
  // open in the writer's state until Finish.
  Serialize(value, *writer.Open("root"), kFile);
  writer.Finish();
  return out;
}

std::string FromTree(const Sample& value) {
  auto tree = CreateContainer("root");
  Serialize(value, *tree, kFile);
  std::string out;
  WriteIndented(*tree, out);
  return out;
}

TEST(IndentedWriterTest, ALineAnElementTwoBlanksALevel) {
  // The entries stand in the order the sample writes them, not in numeric order: <3> comes before
  // <1>. The value in <11> is 2 to the 40th, so it would not survive a cut to 32 bits.
  const std::string expected =
      "<root>\n"
      "  <3>sample</3>\n"
      "  <1>-5</1>\n"
      "  <2>\n"
      "    <x>3</x>\n"
      "    <y>4</y>\n"
      "  </2>\n"
      "  <4>\n"
      "    <4.element>a</4.element>\n"
      "    <4.element>b</4.element>\n"
      "  </4>\n"
      "  <5>\n"
      "    <5.element>\n"
      "      <x>1</x>\n"
      "      <y>2</y>\n"
      "    </5.element>\n"
      "    <5.element>\n"
      "      <x>5</x>\n"
      "      <y>6</y>\n"
      "    </5.element>\n"
      "  </5>\n"
      "  <6>Blue</6>\n"
      "  <7>7</7>\n"
      "  <8>9</8>\n"
      "  <9>no</9>\n"
      "  <10>AQID</10>\n"
      "  <11>1099511627776</11>\n"
      "  <12>77</12>\n"
      "</root>\n";
  EXPECT_EQ(Straight(MakeSample()), expected);
  EXPECT_EQ(FromTree(MakeSample()), expected);
}

TEST(IndentedWriterTest, EmptyAndBlankValuesAndLevelsAreEmptyElements) {
  Sample s;
  // Each of these characters counts as blank, so the element is written as <3/>. A zero is text,
  // which is why <1> keeps its long form.
  s.name = L" \t\r\n";
  const std::string expected =
      "<root>\n"
      "  <3/>\n"
      "  <1>0</1>\n"
      "  <2>\n"
      "    <x>0</x>\n"
      "    <y>0</y>\n"
      "  </2>\n"
      "  <4/>\n"
      "  <5/>\n"
      "  <6>Red</6>\n"
      "  <7>0</7>\n"
      "  <8>5</8>\n"
      "  <9>yes</9>\n"
      "  <10/>\n"
      "  <11>0</11>\n"
      "  <12>0</12>\n"
      "</root>\n";
  EXPECT_EQ(Straight(s), expected);
  EXPECT_EQ(FromTree(s), expected);

  // One visible character is enough to keep the whole text, outer blanks included. The carriage
  // return must become a reference, since a reader would turn a raw one into a line feed.
  s.name = L" x&<y>\r ";
  EXPECT_NE(Straight(s).find("  <3> x&amp;&lt;y&gt;&#13; </3>\n"), std::string::npos)
      << Straight(s);
  EXPECT_EQ(Straight(s), FromTree(s));
}

// Levels nest without limit; the indentation stops growing at 60 blanks.
TEST(IndentedWriterTest, IndentationStopsAtSixtyBlanks) {
  std::string out;
  IndentedWriter writer(out);
  ContainerPtr level = writer.Open("l0");
  // Dropping the previous handle closes nothing, as the stack of open elements lives in the shared
  // state.
  for (int i = 1; i <= 32; ++i) level = level->CreateContainer(Tag(0, L"l"));
  level->Set(Tag(0, L"v"), 1);
  writer.Finish();
  // Level 29 has 58 blanks and level 30 has 60; level 31 would have 62 but stays at 60. The
  // leading line feed makes the first match an exact count rather than the tail of a longer run.
  EXPECT_NE(out.find("\n" + std::string(58, ' ') + "<l>\n" + std::string(60, ' ') + "<l>\n" +
                     std::string(60, ' ') + "<l>\n"),
            std::string::npos);
  EXPECT_NE(out.find("\n" + std::string(60, ' ') + "<v>1</v>\n"), std::string::npos);
  const std::string end = "\n  </l>\n</l0>\n";
  // Stops the test here if the text is too short, because the subtraction below would wrap around.
  ASSERT_GT(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end);
}

// Items never set are written empty; arrays of arrays name their items
// after the enclosing item.
TEST(IndentedWriterTest, ArraysInIndexOrder) {
  std::string out;
  IndentedWriter writer(out);
  ContainerPtr root = writer.Open("root");
  ArrayPtr outer = root->CreateArray(Tag(1, L"A"), 4);
  // Skips item 0, which is therefore written empty just before this one.
  outer->Set(1, std::string("one"));
  ArrayPtr inner = outer->CreateArray(2, 2);
  inner->Set(0, 5);
  // Closing works outwards: first the inner array gets its unset item 1, then the outer one its
  // unset item 3.
  writer.Finish();
  EXPECT_EQ(out,
            "<root>\n"
            "  <A>\n"
            "    <A.element/>\n"
            "    <A.element>one</A.element>\n"
            "    <A.element>\n"
            "      <A.element.element>5</A.element.element>\n"
            "      <A.element.element/>\n"
            "    </A.element>\n"
            "    <A.element/>\n"
            "  </A>\n"
            "</root>\n");
}

TEST(IndentedWriterTest, OutOfOrderWritesAndReadsAreRefused) {
  std::string out;
  IndentedWriter writer(out);
  ContainerPtr root = writer.Open("root");
  ContainerPtr first = root->CreateContainer(Tag(1, L"first"));
  first->Set(Tag(1, L"x"), 1);
  root->Set(Tag(2, L"second"), 2);  // closes "first"
  // The stack now holds only the root, so depth 1 of the old handle is out of range.
  EXPECT_THROW(first->Set(Tag(2, L"y"), 2), UnsupportedOperationError);
  ArrayPtr items = root->CreateArray(Tag(3, L"items"), 2);
  items->Set(1, 1);
  // Item 1 is written, so next_item is 2 and index 0 lies behind it.
  EXPECT_THROW(items->Set(0, 1), UnsupportedOperationError);
  // The range is checked before the order, hence the different error type.
  EXPECT_THROW(items->Set(2, 1), ArrayElementAccessError);
  int value = 0;
  EXPECT_THROW(root->Get(Tag(2, L"second"), value), UnsupportedOperationError);
  EXPECT_THROW(root->Exists(Tag(2, L"second")), UnsupportedOperationError);
  EXPECT_THROW(writer.Open("again"), UnsupportedOperationError);
  writer.Finish();
  // The refused calls left no trace. The empty item comes from setting index 1 first.
  EXPECT_EQ(out,
            "<root>\n"
            "  <first>\n"
            "    <x>1</x>\n"
            "  </first>\n"
            "  <second>2</second>\n"
            "  <items>\n"
            "    <items.element/>\n"
            "    <items.element>1</items.element>\n"
            "  </items>\n"
            "</root>\n");
}

TEST(IndentedWriterTest, AParsedDocumentWithTextBesideChildrenHasNoIndentedForm) {
  auto parsed = CreateContainerFromXml("<root>x<a>1</a></root>");
  std::string out;
  EXPECT_THROW(WriteIndented(*parsed, out), UnsupportedOperationError);
  // Blank text between elements does not count as text beside children. The result gains a final
  // line feed that the input lacks.
  auto blank = CreateContainerFromXml("<root>\n  <a>1</a>\n</root>");
  WriteIndented(*blank, out);
  EXPECT_EQ(out, "<root>\n  <a>1</a>\n</root>\n");
}

}  // namespace
}  // namespace fabric::Serialization::ExpatXml
