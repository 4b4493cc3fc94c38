// Reserving a fresh file name in a folder.
#pragma once

#include <string>

namespace CommonFiles {
namespace Util {

// Returns "<folder>/<prefix><pid in hex><8 hex digits from the kernel's
// random generator>", a name that was free a moment ago: the file is created
// exclusively (mode 0700) to claim the name and removed again, so the caller
// can create its own object (a local socket, say) under it. Names already
// taken are skipped. The folder's path is resolved as the system does; a
// folder opened once takes its names with CommonFiles::Folder::ReserveName.
//
// Throws CommonFiles::SystemException "Cannot create a file prefix:<prefix>
// path:<folder>" with the errno of the failed creation, ENAMETOOLONG when the
// name would not fit in a path, EINVAL for a null folder or prefix.
std::string create_unique_file(const char* folder, const char* prefix);

// create_unique_file over wide text: folder and prefix converted to the
// locale's multibyte text (leniently), the path converted back.
std::wstring CreateUniqueFileW(const std::wstring& folder, const std::wstring& prefix);

}  // namespace Util
}  // namespace CommonFiles
