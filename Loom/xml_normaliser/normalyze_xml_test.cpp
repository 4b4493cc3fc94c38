/*
 * Runs small documents through NormalyzeXML and compares the whole result byte for byte,
 * declaration included. Rejected input must raise std::runtime_error and leave the caller's string
 * as it was. Most tests use the string overload; the one on byte counts calls the pointer overload
 * to show where reading stops. The last test repeats one conversion on four threads at once.
 */
#include "Loom/xml_normaliser/normalyze_xml.h"

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Loom::Xml {
namespace {

// Ends with the line break that follows the declaration, so the expected texts in the tables start
// at the root element.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string Normalized(const std::string& xml) {
  std::string out;
  NormalyzeXML(xml, out);
  return out;
}

TEST(NormalyzeXmlTest, OneElementPerIndentedLine) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  // Only text made wholly of whitespace goes: " x " keeps its blanks while the line break inside
  // <b> vanishes and leaves <b/>. The attributes stay as x, b, not sorted. A declaration in the
  // input is replaced, not doubled.
  const Case cases[] = {
      {"nested levels, attributes kept in order",
       "<root><a x=\"1\" b=\"2\">t</a><s><n>5</n><e></e></s></root>",
       "<root>\n"
       "  <a x=\"1\" b=\"2\">t</a>\n"
       "  <s>\n"
       "    <n>5</n>\n"
       "    <e/>\n"
       "  </s>\n"
       "</root>\n"},
      {"whitespace-only text between elements dropped",
       "<root>\n\t<a> x </a>   <b>\n</b></root>",
       "<root>\n  <a> x </a>\n  <b/>\n</root>\n"},
      {"an empty level", "<root></root>", "<root/>\n"},
      {"escapes and text other than ASCII",
       "<root><t>a &lt; b &amp; \xc3\xa9\xe2\x82\xac</t></root>",
       "<root>\n  <t>a &lt; b &amp; \xc3\xa9\xe2\x82\xac</t>\n</root>\n"},
      {"a declaration of its own", "<?xml version=\"1.0\"?><r><a>1</a></r>",
       "<r>\n  <a>1</a>\n</r>\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Normalized(k.in), kDeclaration + k.out);
  }
}

TEST(NormalyzeXmlTest, MalformedInputLeavesTheOutputAlone) {
  // The last entry passes its length, 8, because a plain literal would end at the NUL and test
  // "<a>" instead.
  const std::string cases[] = {
      "", "root", "<root>", "<a></b>", "<a/><b/>", "<a x=1/>", std::string("<a>\0</a>", 8),
  };
  for (const std::string& in : cases) {
    SCOPED_TRACE(in);
    std::string out = "kept";
    try {
      NormalyzeXML(in, out);
      // Reached only when the call returns normally. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "normalised";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Cannot parse input XML doc");
    }
    EXPECT_EQ(out, "kept");
  }
}

// The serializer writes a namespace name as it is: a TAB, LF or CR would be
// read back as a blank (another namespace), a "<" or a quote as markup (no
// document). Each goes out as a reference, and the output normalises to
// itself.
TEST(NormalyzeXmlTest, NamespaceNamesKeepTheirCharacters) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"<a xmlns=\"&#9;\"/>", "<a xmlns=\"&#9;\"/>\n"},
      {"<a xmlns=\"x&#10;y&#13;\"/>", "<a xmlns=\"x&#10;y&#13;\"/>\n"},
      {"<a xmlns:p=\"x&lt;y\"><p:b/></a>", "<a xmlns:p=\"x&lt;y\">\n  <p:b/>\n</a>\n"},
      {"<a><b xmlns=\"&amp;&quot;'\"/></a>", "<a>\n  <b xmlns=\"&#38;&quot;'\"/>\n</a>\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string out;
    NormalyzeXML(c.in, out);
    EXPECT_EQ(out, std::string(kDeclaration) + c.out);
    std::string again;
    NormalyzeXML(out, again);
    // A second pass shows that the references were read back as the same characters. A raw line
    // break in "x&#10;y" would return as a blank here and the texts would differ.
    EXPECT_EQ(again, out);
  }
}

TEST(NormalyzeXmlTest, ByteCountReadsExactlyThePrefix) {
  const std::string bytes = "<r><a>1</a></r><garbage";
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  std::string out;
  // 15 is the length of "<r><a>1</a></r>", so the garbage after it must not be read.
  NormalyzeXML(data, 15, out);
  EXPECT_EQ(out, std::string(kDeclaration) + "<r>\n  <a>1</a>\n</r>\n");

  // 0 gives an empty document, 14 cuts off the final ">", and the full size takes in the garbage
  // after the root.
  for (std::size_t size : {std::size_t{0}, std::size_t{14}, bytes.size()}) {
    SCOPED_TRACE(size);
    std::string kept = "kept";
    EXPECT_THROW(NormalyzeXML(data, size, kept), std::runtime_error);
    EXPECT_EQ(kept, "kept");
  }
}

// The stylesheet is shared by every thread.
TEST(NormalyzeXmlTest, ConcurrentCalls) {
  const std::string in = "<root><a>1</a><b><c>2</c></b></root>";
  // This call finishes before any thread starts, so the stylesheet is already built and the
  // threads exercise its shared use, not its loading.
  const std::string expected = Normalized(in);
  // One counter per thread, so no lock is needed. The vector must not grow while the threads run,
  // since each holds a reference to its element.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int& count : mismatches) {
    threads.emplace_back([&in, &expected, &count] {
      for (int i = 0; i < 25; ++i) {
        std::string out;
        NormalyzeXML(in, out);
        if (out != expected) ++count;
      }
    });
  }
  // The counters may be read only after the joins; before them the threads could still be writing.
  for (std::thread& t : threads) t.join();
  for (int count : mismatches) EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace Loom::Xml
