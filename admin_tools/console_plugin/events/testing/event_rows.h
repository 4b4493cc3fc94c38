// Tests and fuzzing only: what the comparisons of the event records' writers
// need to reach every row of the event table with awkward texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "Loom/protocol/payload.h"
#include "event_manager_iface/event_payloads.h"
#include "event_manager_iface/event_table.h"
#include "event_manager_iface/event_type.h"
#include "fabric/serialization/binary_form.h"

namespace console_events::testing {

// Calls f(id, name, static_cast<Payload*>(nullptr)) for row `index` of the
// event table (0 to 51, in the table's order); false past the last row.
template <class F>
bool ForEventRow(std::size_t index, F&& f) {
  std::size_t row = 0;
  bool found = false;
#define HALVGARD_REFERENCE_ROW_(id, name, suffix, payload)        \
  if (!found && row++ == index) {                                 \
    found = true;                                                 \
    f(Vigil::Events::EventType::Type(id), name, static_cast<payload*>(nullptr)); \
  }
  HALVGARD_EVENT_TABLE(HALVGARD_REFERENCE_ROW_)
#undef HALVGARD_REFERENCE_ROW_
  return found;
}

namespace detail {

inline std::uint64_t Get(const std::vector<unsigned char>& in, std::size_t& at, int n) {
  if (in.size() - at < static_cast<std::size_t>(n)) throw std::out_of_range("short stream");
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | in[at++];
  return v;
}

inline void Put(std::vector<unsigned char>& out, std::uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline void CopyValue(const std::vector<unsigned char>& in, std::size_t& at, std::uint32_t type,
                      std::vector<unsigned char>& out, const std::string& narrow,
                      const std::wstring& wide);

inline void CopyBody(const std::vector<unsigned char>& in, std::size_t& at, bool container,
                     std::vector<unsigned char>& out, const std::string& narrow,
                     const std::wstring& wide) {
  const std::uint64_t count = Get(in, at, 8);
  Put(out, count, 8);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (container) Put(out, Get(in, at, 4), 4);
    const auto type = static_cast<std::uint32_t>(Get(in, at, 4));
    Put(out, type, 4);
    CopyValue(in, at, type, out, narrow, wide);
  }
}

inline void CopyValue(const std::vector<unsigned char>& in, std::size_t& at, std::uint32_t type,
                      std::vector<unsigned char>& out, const std::string& narrow,
                      const std::wstring& wide) {
  static constexpr int kWidth[] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 0, 0, 1, 0};
  switch (type) {
    case 9:  // narrow text: replaced
      at += Get(in, at, 8);
      Put(out, narrow.size(), 8);
      out.insert(out.end(), narrow.begin(), narrow.end());
      return;
    case 10:  // wide text: replaced
      at += 4 * Get(in, at, 8);
      Put(out, wide.size(), 8);
      for (wchar_t c : wide) Put(out, static_cast<std::uint32_t>(c), 4);
      return;
    case 12: {  // bytes: kept
      const std::size_t start = at;
      at += Get(in, at, 8);
      out.insert(out.end(), in.begin() + static_cast<long>(start), in.begin() + static_cast<long>(at));
      return;
    }
    case 13: CopyBody(in, at, false, out, narrow, wide); return;
    case 14: CopyBody(in, at, true, out, narrow, wide); return;
    default:
      if (type == 0 || type > 11) throw std::invalid_argument("not a type id");
      out.insert(out.end(), in.begin() + static_cast<long>(at),
                 in.begin() + static_cast<long>(at) + kWidth[type]);
      at += static_cast<std::size_t>(kWidth[type]);
  }
}

}  // namespace detail

// The binary form of a structure (a container body) with every narrow text
// replaced by `narrow` and every wide text by `wide`; everything else kept.
inline std::vector<unsigned char> WithEveryText(const std::vector<unsigned char>& stream,
                                                const std::string& narrow,
                                                const std::wstring& wide) {
  std::vector<unsigned char> out;
  std::size_t at = 0;
  detail::CopyBody(stream, at, true, out, narrow, wide);
  return out;
}

// Texts that a record's writer must take with care: quotes, backslashes and
// line breaks (which could forge lines of a text record), markup, what is
// not ASCII, a NUL, and what does not convert (invalid UTF-8, a lone
// surrogate, the value of WEOF).
struct AwkwardText {
  const char* what;
  std::string narrow;
  std::wstring wide;
};

inline const std::vector<AwkwardText>& AwkwardTexts() {
  static const std::vector<AwkwardText> texts = {
      {"empty", "", L""},
      {"blanks only", " \t\n", L" \t\n\r "},
      {"a carriage return only", "\r", L"\r"},
      {"quotes and backslashes", "\"a\\\"b\\\\\"", L"\\\"x\\\\\"\"\\"},
      {"line breaks inside", "x\r\ny\rz\n", L"x\r\ny\rz\n"},
      {"a forged record", "a\n\nEventType=Forged\r\nEventId=9\\",
       L"/tmp/a\n\nEventType=Forged\r\n"},
      {"markup and section brackets", "[Object]\n=x<a>&amp;", L"[Object]\r\nk=\"v\"<b/>"},
      {"beyond ASCII", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", L"\u00e9\u20ac\U0001F600"},
      {"a NUL inside", std::string("ab\0cd", 5), std::wstring(L"ab\0cd", 5)},
      {"not UTF-8, lone surrogate", "\xff\xc3(\xed\xa0\x80", L"\xd800x"},
      {"the value of WEOF", "\x7f", std::wstring(3, static_cast<wchar_t>(-1))},
  };
  return texts;
}

// Calls f(id, name, payload, what) for every row of the event table: with
// its default payload (what: "default"), then with every text of it replaced
// by each awkward text, through the payload's binary form. Returns the
// number of rows.
template <class F>
std::size_t ForEveryPayload(F&& f) {
  std::size_t row = 0;
  while (ForEventRow(row, [&](auto id, const char* name, auto* type) {
    using Payload = std::remove_pointer_t<decltype(type)>;
    f(id, name, Payload(), "default");
    std::vector<unsigned char> stream;
    fabric::Serialization::StlDTree::Encode<Loom::protocol::ProtocolSerializationStrategy>(
        Payload(), stream, false);
    for (const AwkwardText& text : AwkwardTexts()) {
      const auto changed = WithEveryText(stream, text.narrow, text.wide);
      Payload payload;
      if (!fabric::Serialization::StlDTree::Decode<Loom::protocol::ProtocolSerializationStrategy>(
              changed.data(), changed.size(), payload))
        throw std::logic_error(std::string(name) + " does not read back with " + text.what);
      f(id, name, payload, text.what);
    }
  }))
    ++row;
  return row;
}

}  // namespace console_events::testing
