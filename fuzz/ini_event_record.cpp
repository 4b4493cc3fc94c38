// Fuzz target: the text (INI) record of a received event, written straight by
// the INI text writer, against the record the INI container, its wide text
// and the escaping of line breaks afterwards made before
// (admin_tools/console_plugin/events/testing/ini_record_reference.h).
//
// Input: one byte that picks the row of the event table (modulo its 52 rows
// and one more), one byte whose lowest bit picks the C locale instead of
// C.UTF-8 for this input, then for a row of the table the payload's binary
// form as the event protocol receives it. The extra row is a structure with
// the shapes no event payload has (lists of structures whose elements have
// sections of their own, lists of values, empty lists, chars, blobs), built
// field by field from the rest of the bytes. The record, and the payload's
// text with its line breaks kept, must be the same bytes both ways, or both
// ways must fail with the same error.
#include "fuzz/fuzz_target.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/structure_writer.h"
#include "admin_tools/console_plugin/events/testing/event_rows.h"
#include "admin_tools/console_plugin/events/testing/ini_record_reference.h"
#include "event_manager_iface/event_type.h"
#include "fuzz/received_payload.h"
#include "fabric/serialization/struct_decl.h"

namespace fuzz::ini_event_record {

// Outside the unnamed namespace: each declaration's equality is then no
// unused function of this file.
namespace shapes {

using fabric::Serialization::StructList;

struct Leaf {
  std::wstring Text;
  std::vector<int> Numbers;
  char Mark = 'x';
  FABRIC_STRUCT(Leaf, (1, 0), FABRIC_FIELD(Text, 1), FABRIC_FIELD(Numbers, 2),
                FABRIC_FIELD(Mark, 3))
};

struct Branch {
  Leaf First;
  std::string Name;
  StructList<Leaf> Leaves;
  std::vector<std::wstring> Labels;
  std::vector<unsigned char> Blob;
  bool Flag = false;
  FABRIC_STRUCT(Branch, (1, 0), FABRIC_FIELD(First, 1), FABRIC_FIELD(Name, 2),
                FABRIC_FIELD(Leaves, 3), FABRIC_FIELD(Labels, 4), FABRIC_FIELD(Blob, 5),
                FABRIC_FIELD(Flag, 6))
};

struct Tree {
  Branch Trunk;
  StructList<Branch> Branches;
  std::vector<std::string> Tags;
  long long Stamp = 0;
  unsigned short Small = 0;
  FABRIC_STRUCT(Tree, (1, 0), FABRIC_FIELD(Trunk, 1), FABRIC_FIELD(Branches, 2),
                FABRIC_FIELD(Tags, 3), FABRIC_FIELD(Stamp, 4), FABRIC_FIELD(Small, 5))
};

}  // namespace shapes

namespace {

using console_events::LineBreaks;
using shapes::Branch;
using shapes::Leaf;
using shapes::Tree;

// Up to three elements.
std::size_t Count(Input& in) { return in.Byte() % 4; }

// Up to 16 characters of two bytes each; the top sixteen values stand for
// characters two bytes cannot give or that matter most here.
std::wstring WideText(Input& in) {
  static const wchar_t kSpecial[16] = {
      static_cast<wchar_t>(-1), static_cast<wchar_t>(0x110000), static_cast<wchar_t>(0x1F600),
      static_cast<wchar_t>(0xD800), L'\0', L'\r', L'\n', L'"', L'\\', L' ', L'\t', L'=', L'[',
      L']', L':', static_cast<wchar_t>(0xE9)};
  std::wstring text(in.Byte() % 17, L'\0');
  for (wchar_t& c : text) {
    const auto value = in.Number<std::uint16_t>();
    c = value >= 0xFFF0 ? kSpecial[value - 0xFFF0] : static_cast<wchar_t>(value);
  }
  return text;
}

std::string NarrowText(Input& in) { return in.Bytes(16); }

Leaf MakeLeaf(Input& in) {
  Leaf leaf;
  leaf.Text = WideText(in);
  leaf.Numbers.resize(Count(in));
  for (int& n : leaf.Numbers) n = in.Number<int>();
  leaf.Mark = static_cast<char>(in.Byte());
  return leaf;
}

Branch MakeBranch(Input& in) {
  Branch branch;
  branch.First = MakeLeaf(in);
  branch.Name = NarrowText(in);
  for (std::size_t n = Count(in); n > 0; --n)
    branch.Leaves.push_back(std::make_shared<Leaf>(MakeLeaf(in)));
  branch.Labels.resize(Count(in));
  for (std::wstring& label : branch.Labels) label = WideText(in);
  const std::string blob = in.Bytes(8);
  branch.Blob.assign(blob.begin(), blob.end());
  branch.Flag = in.Byte() & 1;
  return branch;
}

Tree MakeTree(Input& in) {
  Tree tree;
  tree.Trunk = MakeBranch(in);
  for (std::size_t n = Count(in); n > 0; --n)
    tree.Branches.push_back(std::make_shared<Branch>(MakeBranch(in)));
  tree.Tags.resize(Count(in));
  for (std::string& tag : tree.Tags) tag = NarrowText(in);
  tree.Stamp = in.Number<long long>();
  tree.Small = in.Number<unsigned short>();
  return tree;
}

// The text, or the type and text of what was thrown.
template <class Make>
std::string Outcome(Make make) {
  try {
    return make();
  } catch (const std::exception& e) {
    return std::string("threw ") + typeid(e).name() + ": " + e.what();
  }
}

template <class T>
void CheckSameText(const T& value, LineBreaks breaks) {
  const std::string straight = Outcome([&] {
    std::string text;
    console_events::AppendIniText(text, value, breaks);
    return text;
  });
  const std::string reference =
      Outcome([&] { return console_events::testing::ReferenceIniText(value, breaks); });
  Check(straight == reference, "the straight text differs from the reference:\n" + straight +
                                   "\nagainst\n" + reference);
}

// LC_CTYPE "C" for one input, C.UTF-8 again afterwards (the targets share
// their process in the replay test).
class CLocale {
 public:
  explicit CLocale(bool wanted) : wanted_(wanted) {
    if (wanted_) Check(std::setlocale(LC_CTYPE, "C") != nullptr, "the C locale is available");
  }
  ~CLocale() {
    if (wanted_) std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  CLocale(const CLocale&) = delete;
  CLocale& operator=(const CLocale&) = delete;

 private:
  bool wanted_;
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  UseUtf8Locale();
  const CLocale locale(data[1] & 1);
  const std::size_t row = data[0] % (EventManagerIface::kEventCount + 1);
  if (row == EventManagerIface::kEventCount) {
    Input in(data + 2, size - 2);
    const Tree tree = MakeTree(in);
    CheckSameText(tree, LineBreaks::Escape);
    CheckSameText(tree, LineBreaks::Keep);
    return 0;
  }
  WithReceivedPayload(row, data + 2, data + size, [&](auto id, const auto& payload) {
    const std::string straight = Outcome([&] {
      std::string record;
      console_events::AppendEvent(record, Loom::SerializeUtil::DataFormat::Ini, id, payload, 7,
                                  3, 1305191107);
      return record;
    });
    const std::string reference = Outcome([&] {
      return console_events::testing::ReferenceIniRecord(id, payload, 7, 3, 1305191107);
    });
    Check(straight == reference, "the straight record differs from the reference:\n" +
                                     straight + "\nagainst\n" + reference);
    CheckSameText(payload, LineBreaks::Keep);
  });
  return 0;
}

}  // namespace fuzz::ini_event_record
