// Tests and fuzzing only: the XML event record as the control tool made it
// before the indented writer wrote it straight (the payload in the XML
// container's one-line form inside the record's elements, the whole record
// re-indented by libxml2 and libxslt), kept as the reference the record's
// bytes are compared with; and what the comparisons need to reach every row
// of the event table with awkward texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Loom/xml_normaliser/normalyze_xml.h"
#include "admin_tools/console_plugin/events/event_serializer.h"
#include "event_manager_iface/event_payloads.h"
#include "event_manager_iface/event_table.h"
#include "event_manager_iface/event_type.h"

namespace console_events::testing {

// The record of the former writer, followed by its empty line, or what it
// threw.
template <class Payload>
std::string ReferenceXmlRecord(Vigil::Events::EventType::Type id, const Payload& payload,
                               unsigned int task_id, unsigned int event_number, long time) {
  const std::string name = Vigil::Events::EventType::GetTypeName(id);
  const std::string date = Vigil::TimeToStr(static_cast<time_t>(time), false);
  std::ostringstream record;
  record << "<Event><EventType>" << name << "</EventType><EventId>" << event_number
         << "</EventId><Date>" << date << "</Date>";
  if constexpr (kHasTaskIdItem<Payload>) record << "<TaskID>" << task_id << "</TaskID>";
  write_structure(payload, Loom::SerializeUtil::DataFormat::Xml, record, false);
  record << "</Event>";
  std::string normalised;
  Loom::Xml::NormalyzeXML(record.str(), normalised);
  const auto end = normalised.find("?>\n");
  return (end == std::string::npos ? normalised : normalised.substr(end + 3)) + "\n";
}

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

}  // namespace console_events::testing
