// The event database's errors.
#pragma once

#include <string>
#include <vector>

#include "common_files/exception.h"

namespace db_storage {

// A failure of the event database: the description, the operation's function
// text, source file, line and backtrace.
class DBStorageException : public CommonFiles::Exception {
 public:
  DBStorageException(const std::string& description, const char* function, const char* file,
                     int line, const std::vector<void*>& backtrace)
      : CommonFiles::Exception(description, function, file, line, backtrace) {}
};

// A filter that cannot be turned into an expression or a query.
class ParseErrorDBStorageException : public DBStorageException {
 public:
  using DBStorageException::DBStorageException;
};

}  // namespace db_storage
