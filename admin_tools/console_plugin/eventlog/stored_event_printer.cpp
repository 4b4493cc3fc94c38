/*
 * Prepares header values for print_event: the task class as a display name and, for XML, the task
 * name with normalised line ends.
 */
#include "admin_tools/console_plugin/eventlog/stored_event_printer.h"

#include <cstdio>

const char* task_type_name(int code) {
  switch (code) {
    case 0: return "Unknown";
    case 1: return "Product";
    case 10: return "EventManager";
    case 11: return "Update";
    case 256: return "ODS";
    case 257: return "OAS";
    case 258: return "Quarantine";
    case 259: return "EventStorage";
    case 260: return "Notifier";
    case 261: return "AVS";
    case 262: return "Statistics";
    case 263: return "QS";
    case 264: return "SNMP";
    default: break;
  }
  // One buffer per thread: the printer copies the text before its next call.
  thread_local char unknown[32];
  // The longest int has 11 characters, so the text needs at most 26 bytes with its terminator.
  std::snprintf(unknown, sizeof unknown, "Unknown code(%d)", code);
  return unknown;
}

namespace stored_events_detail {

std::string XmlLineEnds(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      // Skips the LF of a CR LF pair, so "a\r\nb" gives one LF but "\r\r" gives two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

}  // namespace stored_events_detail
