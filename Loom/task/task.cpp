/*
 * Turns environment variables into the strings, identifiers and enumeration values a started
 * process works with. Text getters go through GetEnv, which throws the message its caller
 * supplies. Number getters hand getenv's result, null included, straight to parseId, and the two
 * trace getters pass that number on to CreateType to be checked against the enumeration.
 */
#include "Loom/task/task.h"

#include <cassert>
#include <cerrno>
#include <cstdlib>

#include "Loom/task/env_names.h"
#include "common_files/exception.h"

namespace Loom::Task {

std::string GetEnv(const std::string& name, const char* message) {
  assert(message != nullptr);
  const char* value = std::getenv(name.c_str());
  // Only a null pointer counts as missing. The test must stay ahead of the return, since building
  // a std::string from null is undefined.
  if (value == nullptr) CF_THROW(CommonFiles::Exception, message);
  return value;
}

IdType parseId(const char* text) {
  if (text == nullptr) CF_THROW(CommonFiles::Exception, "NULL input string");
  if (*text == '\0') CF_THROW(CommonFiles::Exception, "Empty input string");
  char* end = nullptr;
  // strtoull doesn't clear errno on success, so without this reset an ERANGE left by an earlier
  // call would look like an overflow.
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno == ERANGE) CF_THROW(CommonFiles::Exception, "Id convertion overflow");
  // With no digits to read, strtoull sets end back to text, so "abc" and a lone "-" stop here too,
  // just as "12abc" stops at its "a".
  if (*end != '\0') CF_THROW(CommonFiles::Exception, "Bad id format");
  // Modulo 2^64: the identifiers above the signed range come out negative.
  return static_cast<IdType>(value);
}

std::string GetTaskAddress() { return GetEnv(TASK_ADDRESS, "Task address was not set"); }

std::string GetBusinessLogicAddress() { return GetEnv(BL_ADDRESS, "BL address was not set"); }

std::string GetEventManagerAddress() {
  return GetEnv(EM_ADDRESS, "EventManager address was not set");
}

std::string GetConfigManagerAddress() {
  return GetEnv(CONF_ADDRESS, "ConfigManager address was not set");
}

std::string GetConfStorageFilePath() {
  return GetEnv(CONF_STORAGE_FILE_PATH, "ConfStorageFilePath was not set");
}

std::string GetAVSAddress() { return GetEnv(AVS_ADDRESS, "AVS address was not set"); }

std::string GetQuarantineAddress() {
  return GetEnv(QUARANTINE_ADDRESS, "Qurantine address was not set");
}

std::string GetTempFolder() { return GetEnv(TEMP_FOLDER, "TempFolder is not set"); }

std::string GetSocketsFolder() { return GetEnv(SOCKETS_FOLDER, "SocketsFolder is not set"); }

std::string GetUpdateFolder() { return GetEnv(UPDATE_FOLDER, "UpdateFolder is not set"); }

std::string GetTraceFilePath() { return GetEnv(TRACE_FILE_PATH, "TraceFilePath is not set"); }

IdType GetTaskId() { return parseId(std::getenv(TASK_ID)); }

IdType GetRuntimeTaskId() { return parseId(std::getenv(RUNTIME_TASK_ID)); }

Settings::TraceLevel::Type GetTraceLevel() {
  return Settings::TraceLevel::CreateType(parseId(std::getenv(TRACE_LEVEL)));
}

Settings::TraceDestination::Type GetTraceDestination() {
  return Settings::TraceDestination::CreateType(parseId(std::getenv(TRACE_DESTINATION)));
}

}  // namespace Loom::Task
