/*
 * Compares the complete text of the report, so a missing, extra or reordered line fails a test.
 * The fixture puts a roomy fake file system behind the query before each test; a test then changes
 * g_fs where it needs a warning, and Report captures what one call writes. The last test leaves
 * the report aside and checks what switches the debug lines on.
 */
#include "admin_tools/console_plugin/error_report.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/program_options/variables_map.hpp>
#include <gtest/gtest.h>

#include "admin_tools/console_plugin/exception_mappers.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "libnet/error.h"

namespace error_report_test {
namespace {

// The file system the fake query reports; fail makes it fail.
struct FakeFileSystem {
  // The order of these fields matters, since the threshold cases fill them by position. The
  // defaults lie far above both limits, so a test that leaves them alone sees no warnings.
  bool fail = false;
  unsigned long block_size = 4096;
  unsigned long long free_blocks = 1000000;
  unsigned long long inodes = 1000000;
  unsigned long long free_inodes = 1000000;
};
FakeFileSystem g_fs;
std::string g_queried;

int FakeStatvfs(const char* path, struct statvfs64* out) {
  // Recorded before the failure branch, so a failing query leaves its path here too.
  g_queried = path;
  if (g_fs.fail) {
    errno = ENOENT;
    return -1;
  }
  *out = {};
  // Just the four fields the report reads are filled; the rest stay zero.
  out->f_bsize = g_fs.block_size;
  out->f_bfree = g_fs.free_blocks;
  out->f_files = g_fs.inodes;
  out->f_ffree = g_fs.free_inodes;
  return 0;
}

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fs = FakeFileSystem();
    error_report_testing::SetStatvfs(&FakeStatvfs);
  }
  void TearDown() override { error_report_testing::SetStatvfs(nullptr); }

  static std::string Report(const application_error& error, bool debug) {
    console_testing::CaptureStd capture;
    ShowErrorMessage(error, debug);
    // Nothing of the report may reach standard output, which a caller may be parsing.
    EXPECT_EQ(capture.out(), "");
    return capture.err();
  }
};

const char kDiskWarning[] = "Warning: low disk space. Please check your /var filesystem\n";
const char kInodeWarning[] = "Warning: /var filesystem is short of free inodes\n";

TEST_F(ErrorReportTest, WarningsAtTheirThresholds) {
  struct Case {
    FakeFileSystem fs;
    std::string warnings;
  };
  // Each row gives fail, block size, free blocks, inodes and free inodes. Both limits are
  // exclusive: 512 * 100 is 51200 bytes with 10 free inodes and stays silent, while 51199 bytes or
  // 9 inodes warns.
  const std::vector<Case> cases = {
      {{false, 512, 100, 100, 10}, ""},            // exactly 51200 bytes
      {{false, 1, 51199, 100, 10}, kDiskWarning},  // 51199 bytes
      {{false, 4096, 0, 100, 10}, kDiskWarning},
      {{false, 4096, 1ull << 40, 100, 9}, kInodeWarning},  // bytes beyond 32 bits
      {{false, 4096, 1000, 0, 0}, ""},                     // no inodes reported at all
      {{false, 4096, 0, 100, 0}, std::string(kDiskWarning) + kInodeWarning},
      {{true, 4096, 0, 100, 0}, ""},  // the folder is missing
  };
  const application_error error("Boom", APP_ERROR_CONTEXT());
  for (const Case& c : cases) {
    g_fs = c.fs;
    EXPECT_EQ(Report(error, false), c.warnings + "Error: Boom\n")
        << c.fs.block_size << " " << c.fs.free_blocks << " " << c.fs.free_inodes;
  }
  EXPECT_EQ(g_queried, "/var/opt/brimvault/apps/");
}

TEST_F(ErrorReportTest, DebugLines) {
  // Without internal information or an original exception, those two debug lines are left out.
  const application_error own("Own error",
                              application_error::context("a/b.cpp", 42, nullptr, std::string()));
  EXPECT_EQ(Report(own, false), "Error: Own error\n");
  EXPECT_EQ(Report(own, true), "Error: Own error\n\tFile: a/b.cpp\n\tLine: 42\n");

  // A placeholder that the catch below overwrites; if nothing were thrown, "none" would show up in
  // the comparison.
  application_error converted("none", APP_ERROR_CONTEXT());
  try {
    exc::guard(DefaultCatchers(), [] { throw Net::Error("Recv() error in poll : reset"); });
  } catch (const application_error& e) {
    converted = e;
  }
  // The original text moves to the internal information behind a general message, and the type
  // appears under its mangled name, as type_info::name() gives it with GCC and Clang.
  EXPECT_EQ(Report(converted, true),
            "Error: Network error\n"
            "\tInternal info: Recv() error in poll : reset\n"
            "\tFile: Unknown\n"
            "\tLine: 0\n"
            "\tOriginal exception: N3Net5ErrorE\n");

  // Already shown: only the warnings and the debug lines.
  application_error shown("Validation error", application_error::context("v.cpp", 3, nullptr, ""));
  shown.special(true);
  EXPECT_EQ(Report(shown, false), "");
  // No free blocks makes 0 free bytes, so the warning must appear even though the message is held
  // back.
  g_fs.free_blocks = 0;
  EXPECT_EQ(Report(shown, true), std::string(kDiskWarning) + "\tFile: v.cpp\n\tLine: 3\n");
}

// A message may quote a name from outside (a task's, a file's): its
// control characters reach the terminal escaped, on the message's one line.
TEST_F(ErrorReportTest, NamesInAMessageCarryNoControlCharacterOut) {
  // Unescaped, the newline would start a second line that looks like an error of its own.
  const application_error quoting(
      "the task name t\x1b]2;owned\x07\nError: forged is incorrect.",
      application_error::context("a.cpp", 1, nullptr, "info \x1b[6n"));
  EXPECT_EQ(Report(quoting, false),
            "Error: the task name t\\x1b]2;owned\\x07\\nError: forged is incorrect.\n");
  EXPECT_EQ(Report(quoting, true),
            "Error: the task name t\\x1b]2;owned\\x07\\nError: forged is incorrect.\n"
            "\tInternal info: info \\x1b[6n\n\tFile: a.cpp\n\tLine: 1\n");
}

TEST_F(ErrorReportTest, DebugIsRequestedByTheSwitchOrTheEnvironment) {
  boost::program_options::variables_map plain;
  boost::program_options::variables_map with_debug;
  // The value is left empty because the presence of the key is what counts.
  with_debug.insert({"debug", boost::program_options::variable_value()});

  ::unsetenv("ORB_DEBUG");
  // The variable is cleared first, so that one inherited from the caller's environment cannot make
  // this true.
  EXPECT_FALSE(DebugRequested(plain));
  EXPECT_TRUE(DebugRequested(with_debug));
  ::setenv("ORB_DEBUG", "", 1);
  EXPECT_TRUE(DebugRequested(plain));
  ::unsetenv("ORB_DEBUG");
}

}  // namespace
}  // namespace error_report_test
