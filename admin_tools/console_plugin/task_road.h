// The road of the commands that talk to one of the product's tasks
// (quarantine, statistics): the connection to the business-logic service,
// the task of a class behind it, and the numbers users type for them.
#pragma once

#include <optional>
#include <string>

#include "bl_iface/task_class.h"
#include "common_files/transport/sync_transport.h"

// A connected transport to the business-logic service of application 1415.
// Throws application_error when there is none.
CommonFiles::Transport::SyncTransportP open_bl_transport();

#ifdef HALVGARD_CONSOLE_TEST_HOOKS
namespace task_road_testing {
// open_bl_transport connects to the local socket `path` instead; empty puts
// the product's road back.
void SetBLSocket(const std::string& path);
}  // namespace task_road_testing
#endif

// The persistent and runtime identifiers of a task.
struct TaskAddress {
  long long id = 0;
  long long runtime_id = 0;
};

// The first task of `task_class` in the service's task list; nothing when
// the service has none. Failures of the service are BLIface::Error.
std::optional<TaskAddress> find_task_by_class(const CommonFiles::Transport::SyncTransportP& transport,
                                              BLIface::Task::TaskClass::Type task_class);

// The whole of `text` as a decimal number of the type's range: digits only
// for the unsigned forms, an optional '-' before them for the signed one. No
// blanks, no '+', nothing after the digits.
std::optional<unsigned int> parse_unsigned32(const std::string& text);
std::optional<long long> parse_signed64(const std::string& text);
