/*
 * Reserves a free name in a folder and returns its path. The folder is opened first and the name
 * is taken through that descriptor; the wide variant converts its arguments, calls the narrow
 * function and converts the result back.
 */
#include "common_files/unique_file.h"

#include <fcntl.h>

#include <cerrno>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "common_files/folder.h"

namespace CommonFiles {
namespace Util {

std::string create_unique_file(const char* folder, const char* prefix) {
  if (folder == nullptr || prefix == nullptr) {
    CF_THROW(SystemException,
             std::string("Cannot create a file prefix:") + (prefix ? prefix : "(null)") +
                 " path:" + (folder ? folder : "(null)"),
             EINVAL);
  }
  // The folder as the system resolves its path, held while the name is
  // taken in it.
  const Descriptor dir(OpenSearchFolderAt(AT_FDCWD, folder));
  if (!dir) {
    // Saved before the message is built, since the string allocations may change errno.
    const int error = errno;
    CF_THROW(SystemException,
             std::string("Cannot create a file prefix:") + prefix + " path:" + folder, error);
  }
  return std::string(folder) + "/" + ReserveNameAt(dir.get(), folder, prefix);
}

std::wstring CreateUniqueFileW(const std::wstring& folder, const std::wstring& prefix) {
  const conv::ConvertWString narrow;
  const std::string path = create_unique_file(narrow(folder).c_str(), narrow(prefix).c_str());
  return conv::ConvertStringW()(path);
}

}  // namespace Util
}  // namespace CommonFiles
