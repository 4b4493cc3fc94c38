// What the tests of the control tool replace (the console_testing library,
// which no program links, reaches these; see testing/seams.h). The programs
// never change them: they stay the installation's paths and the system's
// calls.
#pragma once

#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

namespace console_detail {

// The application information file the road reads.
std::string& AppInfoFilePath();

// The file-system query of the error report.
using StatvfsFunction = int (*)(const char* path, struct statvfs64* out);
extern StatvfsFunction g_statvfs;

// Whether a descriptor is a terminal: the progress bar draws in place on one
// and writes plain lines otherwise.
using IsattyFunction = int (*)(int fd);
extern IsattyFunction g_isatty;

}  // namespace console_detail
