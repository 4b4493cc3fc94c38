// The environment contract between the supervisor and every process it starts.
//
// The big watchdog executes a started process with the entries of its start
// order, each "NAME=value" in the locale's multibyte text, followed by
// SV_COMM_FD and then the big watchdog's own environment (an entry of the
// order is found first). Names
// are case-sensitive. Numbers are decimal text; identifiers are read as
// unsigned 64-bit numbers and kept as signed ones (Loom::Task::parseId).
//
// Start report: the process writes single bytes to the descriptor named by
// SV_COMM_FD: kInitProgress ('P', 0x50) any number of times while it
// initialises (each one restarts the supervisor's start time-out), then
// kInitSucceeded ('I', 0x49) or kInitFailed ('F', 0x46). CR and LF are
// skipped by the reader; any other byte, a read error or the end of the pipe
// before 'I' is a failed start.
#pragma once

namespace Loom::Task {

// Set by the requester of the start (the business-logic service).
inline constexpr char TASK_ID[] = "TASK_ID";
inline constexpr char RUNTIME_TASK_ID[] = "RUNTIME_TASK_ID";
inline constexpr char TASK_ADDRESS[] = "TASK_ADDRESS";
// Set by the supervisor: appended for every task process of a product, and
// given to the product's business-logic process itself.
inline constexpr char BL_ADDRESS[] = "BL_ADDRESS";
inline constexpr char EM_ADDRESS[] = "EM_ADDRESS";
inline constexpr char AVS_ADDRESS[] = "AVS_ADDRESS";
inline constexpr char QUARANTINE_ADDRESS[] = "QUARANTINE_ADDRESS";
inline constexpr char CONF_ADDRESS[] = "CONF_ADDRESS";
inline constexpr char CONF_STORAGE_FILE_PATH[] = "CONF_STORAGE_FILE_PATH";
inline constexpr char TRACE_FILE_PATH[] = "TRACE_FILE_PATH";
inline constexpr char UPDATE_FOLDER[] = "UPDATE_FOLDER";
inline constexpr char TRACE_LEVEL[] = "TRACE_LEVEL";
inline constexpr char TEMP_FOLDER[] = "TEMP_FOLDER";
inline constexpr char SOCKETS_FOLDER[] = "SOCKETS_FOLDER";
// Set by the big watchdog for every process it starts: the write end of the
// start-report pipe.
inline constexpr char SV_COMM_FD[] = "SV_COMM_FD";
inline constexpr char TRACE_DESTINATION[] = "TRACE_DESTINATION";

// Bytes of the start report.
inline constexpr char kInitSucceeded = 'I';
inline constexpr char kInitProgress = 'P';
inline constexpr char kInitFailed = 'F';

}  // namespace Loom::Task

namespace Loom::Supervisor {

// Only in the environment of a product's business-logic process: the local
// socket on which it accepts the supervisor's control connection.
inline constexpr char BL_CONTROL_ADDRESS[] = "BL_CONTROL_ADDRESS";

}  // namespace Loom::Supervisor
