// Reading the environment contract (env_names.h) in a process the supervisor
// started.
//
// Every getter reads the environment anew on each call; nothing is cached.
// They call getenv, so they must not race with setenv or putenv on another
// thread. Every failure is a CommonFiles::Exception carrying the throwing
// function, source position and backtrace; the trace getters also raise the
// enumeration's CommonFiles::Util::ItemToStringEnumError.
#pragma once

#include <string>

#include "Loom/settings/framework_enums.h"

namespace Loom::Task {

// A task identifier, persistent or runtime.
using IdType = long long;
static_assert(sizeof(IdType) == 8, "task identifiers are 64-bit");

// The value of the variable `name`; a variable set to nothing gives "". When
// it is not set, throws CommonFiles::Exception with `message` (not null).
std::string GetEnv(const std::string& name, const char* message);

// `text` as a decimal number, read as strtoull reads it in base 10 (leading
// white space and a sign accepted; a minus negates modulo 2^64) and returned
// as the signed identifier, so 18446744073709551615 gives -1. Throws
// CommonFiles::Exception "NULL input string" for a null `text`, "Empty input
// string" for "", "Id convertion overflow" above 2^64-1 and "Bad id format"
// when anything follows the number (or there is no number).
IdType parseId(const char* text);

// The text values; each throws its own message when its variable is not set.
std::string GetTaskAddress();            // TASK_ADDRESS
std::string GetBusinessLogicAddress();   // BL_ADDRESS
std::string GetEventManagerAddress();    // EM_ADDRESS
std::string GetConfigManagerAddress();   // CONF_ADDRESS
std::string GetConfStorageFilePath();    // CONF_STORAGE_FILE_PATH
std::string GetAVSAddress();             // AVS_ADDRESS
std::string GetQuarantineAddress();      // QUARANTINE_ADDRESS
std::string GetTempFolder();             // TEMP_FOLDER
std::string GetSocketsFolder();          // SOCKETS_FOLDER
std::string GetUpdateFolder();           // UPDATE_FOLDER
std::string GetTraceFilePath();          // TRACE_FILE_PATH

// The numbers, through parseId: an unset variable is "NULL input string".
IdType GetTaskId();          // TASK_ID
IdType GetRuntimeTaskId();   // RUNTIME_TASK_ID
// Checked against the enumeration at the full 64-bit width of the number.
Settings::TraceLevel::Type GetTraceLevel();              // TRACE_LEVEL
Settings::TraceDestination::Type GetTraceDestination();  // TRACE_DESTINATION

}  // namespace Loom::Task
