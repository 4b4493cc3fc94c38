// Reading a settings or configuration file whole into memory.
#pragma once

#include <string>

#include "Loom/serialize_util/data_format.h"

namespace Loom::SerializeUtil {

namespace detail {
// ReadBinaryFile's body; `function` names the caller in the errors.
BinaryBufferP ReadBinaryFile(const std::string& path, const char* function);
}  // namespace detail

// Every byte of the file at `path` (symbolic links followed), as the file was
// when it was opened: its size is taken from the open descriptor and the
// buffer is filled completely, so a file that grows meanwhile is read up to
// its former size. An empty file gives an empty buffer. The format only names
// the instance in the error records.
//
// Throws CommonFiles::SystemException, with the path and the error number:
//   "Cannot get file size <path>"  the path cannot be reached (missing, a
//                                  dangling link, no search permission) or
//                                  the opened file cannot be queried;
//   "Cannot open file <path>"      it cannot be opened for reading;
//   "Read error from <path>"       it is a directory (EISDIR), larger than
//                                  kMaxFileSize (EFBIG), a read fails, or it
//                                  ends before its size is read (ENODATA: it
//                                  shrank meanwhile).
template <DataFormat::Type Format>
BinaryBufferP ReadBinaryFile(const std::string& path) {
  return detail::ReadBinaryFile(path, __PRETTY_FUNCTION__);
}

}  // namespace Loom::SerializeUtil
