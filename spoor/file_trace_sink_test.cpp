#include "spoor/file_trace_sink.h"
#include "spoor/trace_limits.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ios>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"
#include "spoor/trace_record.h"

namespace spoor {
namespace {

namespace fs = std::filesystem;
using CommonFiles::testing::TempFolder;

// Writes the message as the line and the header and footer as fixed texts,
// so sizes are known to the byte.
class FixedFormatter : public ITextTraceFormatter {
 public:
  std::string GetHeader() const override { return "H\n"; }
  std::string GetFooter() const override { return "F\n"; }
  std::string FormatRecord(const TraceRecord& record) const override {
    return record.Message() + "\n";
  }
};

TraceRecord Record(const std::string& text) {
  return TraceRecord("cat", text, TraceLevel::Info, 0, 1, 2, 3661, 5, 0);
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class FileTraceSinkTest : public ::testing::Test {
 protected:
  std::shared_ptr<FixedFormatter> formatter_ = std::make_shared<FixedFormatter>();
  TempFolder folder_;
};

TEST_F(FileTraceSinkTest, HeaderFirstFooterLastNoRecordNoFile) {
  const std::string path = folder_ / "t.log";
  { FileTraceSink unused(path, formatter_, TraceLevel::Debug); }
  EXPECT_FALSE(fs::exists(path));

  {
    std::ofstream(path) << "left over from an earlier run, much longer than what follows\n";
    FileTraceSink sink(std::wstring(path.begin(), path.end()), formatter_, TraceLevel::Debug);
    EXPECT_EQ(sink.GetFileSize(), 0u);
    sink.Write(Record("one"));
    sink.Write(Record("two"));
    EXPECT_EQ(sink.GetFileSize(), 10u);
    EXPECT_EQ(Read(path), "H\none\ntwo\n");  // flushed at once; truncated on first line
  }
  EXPECT_EQ(Read(path), "H\none\ntwo\nF\n");
}

TEST_F(FileTraceSinkTest, AFailedOpenIsRetriedWithTheHeader) {
  const std::string path = folder_ / "later/t.log";
  FileTraceSink sink(path, formatter_, TraceLevel::Debug);
  EXPECT_THROW(sink.Write(Record("lost")), std::ios_base::failure);
  EXPECT_EQ(sink.GetFileSize(), 0u);
  fs::create_directory(folder_ / "later");
  sink.Write(Record("kept"));
  EXPECT_EQ(Read(path), "H\nkept\n");
}

TEST_F(FileTraceSinkTest, CreatedPrivateAndNotInheritedAcrossExec) {
  const mode_t old_umask = ::umask(022);
  const std::string path = folder_ / "t.log";
  FileTraceSink sink(path, formatter_, TraceLevel::Debug);
  sink.Write(Record("x"));
  ::umask(old_umask);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  bool found = false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (fs::read_symlink(entry.path(), ec) != fs::path(path)) continue;
    found = true;
    const int fd = std::atoi(entry.path().filename().c_str());
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  }
  EXPECT_TRUE(found);
}

// Whatever an attacker plants under the name in a shared folder is refused
// and left as it was; the sink behaves as after a failed open. Planted
// under the name a series' roll removes, it stays too.
TEST_F(FileTraceSinkTest, RefusesAnythingButItsOwnRegularFile) {
  const std::string target = folder_ / "precious";
  std::ofstream(target) << "keep me";
  struct Case {
    const char* name;
    bool (*plant)(const std::string& target, const std::string& path);
  };
  const Case cases[] = {
      {"symlink", [](const std::string& t, const std::string& p) {
         return ::symlink(t.c_str(), p.c_str()) == 0;
       }},
      {"hard link", [](const std::string& t, const std::string& p) {
         return ::link(t.c_str(), p.c_str()) == 0;
       }},
      {"fifo", [](const std::string&, const std::string& p) {
         return ::mkfifo(p.c_str(), 0666) == 0;
       }},
      {"directory", [](const std::string&, const std::string& p) {
         return ::mkdir(p.c_str(), 0777) == 0;
       }},
      {"someone else's file", [](const std::string&, const std::string& p) {
         if (::geteuid() != 0) return false;  // only root can give a file away
         std::ofstream(p) << "theirs";
         return ::chown(p.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& c : cases) {
    const std::string path = folder_ / (std::string("planted_") + std::to_string(&c - cases));
    if (!c.plant(target, path)) {
      ADD_FAILURE() << "cannot plant " << c.name;
      continue;
    }
    {
      FileTraceSink sink(path, formatter_, TraceLevel::Debug);
      EXPECT_THROW(sink.Write(Record("x")), std::ios_base::failure) << c.name;
      EXPECT_EQ(sink.GetFileSize(), 0u) << c.name;
    }
    EXPECT_EQ(Read(target), "keep me") << c.name;

    // Limit 0, one file kept: the first record goes to file 1, whose start
    // removes file 0, here the planted node.
    const std::string base = folder_ / (std::string("series_") + std::to_string(&c - cases));
    const std::string planted = detail::NumberedFileName(base, 0);
    if (!c.plant(target, planted)) {
      ADD_FAILURE() << "cannot plant " << c.name;
      continue;
    }
    struct stat before {};
    ASSERT_EQ(::lstat(planted.c_str(), &before), 0);
    {
      LimitedFileTraceSink series(base, 0, formatter_, TraceLevel::Debug, 1);
      series.Write(Record("x"));
    }
    struct stat after {};
    EXPECT_EQ(::lstat(planted.c_str(), &after), 0) << c.name;
    EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    EXPECT_EQ(Read(detail::NumberedFileName(base, 1)), "H\nx\nF\n") << c.name;
    EXPECT_EQ(Read(target), "keep me") << c.name;
  }
  EXPECT_EQ(Read(folder_ / "planted_4"), "theirs");
  EXPECT_EQ(Read(detail::NumberedFileName(folder_ / "series_4", 0)), "theirs");
}

// Runs in a child process: the file-size limit would hold for the whole
// test program.
void WriteBeyondTheFileSizeLimit(const std::string& base,
                                 const std::shared_ptr<FixedFormatter>& formatter) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{16, 16};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  bool ok = true;
  {
    FileTraceSink plain(base + ".plain", formatter, TraceLevel::Debug);
    plain.Write(Record("0123456789"));
    try {
      plain.Write(Record("0123456789"));
      ok = false;
    } catch (const std::ios_base::failure&) {
    }
    ok = ok && plain.GetFileSize() == std::numeric_limits<std::uint64_t>::max();
    try {
      plain.Write(Record("short"));
      ok = false;
    } catch (const std::ios_base::failure&) {
    }
  }
  LimitedFileTraceSink limited(base, 1024, formatter, TraceLevel::Debug);
  limited.Write(Record("0123456789"));
  try {
    limited.Write(Record("0123456789"));
    ok = false;
  } catch (const std::ios_base::failure&) {
  }
  limited.Write(Record("next"));
  ok = ok && Read(base + ".0001") == "H\nnext\n";
  // The death test's process ends here, without its fixture's destructor:
  // its own temporary folder goes first.
  std::error_code ignored;
  fs::remove_all(fs::path(base).parent_path(), ignored);
  std::exit(ok ? 0 : 1);
}

// A write that fails (here: beyond the file-size limit) fails the file for
// good; a size-limited sink then goes on in its next file.
TEST_F(FileTraceSinkTest, AFailedWriteRollsToTheNextFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string base = folder_ / "t.log";
  EXPECT_EXIT(WriteBeyondTheFileSizeLimit(base, formatter_), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileTraceSinkTest, SizeLimitedFilesRollBeforeTheRecordThatFindsThemFull) {
  const std::string base = folder_ / "t.log";
  {
    LimitedFileTraceSink sink(base, 1, formatter_, TraceLevel::Warning);
    EXPECT_EQ(sink.GetTraceLevel(), TraceLevel::Warning);
    EXPECT_EQ(sink.Limit(), 1024u);
    const std::string ninety_nine(98, 'a');  // 99 bytes with its line end
    for (int i = 0; i < 10; ++i) sink.Write(Record(ninety_nine));  // 2 + 990 bytes
    sink.Write(Record(std::string(99, 'b')));                      // crosses: 1092
    sink.Write(Record("next"));
    EXPECT_FALSE(fs::exists(base));
    EXPECT_EQ(fs::file_size(base + ".0000"), 1092u + 2);  // its footer came with the roll
    EXPECT_EQ(Read(base + ".0001"), "H\nnext\n");
  }
  EXPECT_EQ(Read(base + ".0001"), "H\nnext\nF\n");

  // A new sink counts from 0000 again and overwrites what it reaches.
  {
    LimitedFileTraceSink again(base, 1, formatter_, TraceLevel::Warning);
    again.Write(Record("again"));
  }
  EXPECT_EQ(Read(base + ".0000"), "H\nagain\nF\n");
  EXPECT_EQ(Read(base + ".0001"), "H\nnext\nF\n");
}

TEST_F(FileTraceSinkTest, LimitZeroGivesOneFilePerRecord) {
  const std::string base = folder_ / "z.log";
  {
    LimitedFileTraceSink sink(base, 0, formatter_, TraceLevel::Debug);
    for (int i = 1; i <= 3; ++i) sink.Write(Record(std::to_string(i)));
  }
  EXPECT_FALSE(fs::exists(base + ".0000"));
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(Read(base + ".000" + std::to_string(i)), "H\n" + std::to_string(i) + "\nF\n");
}

// A series keeps its last files only: a service that restarts or traces a
// lot cannot fill the disk with them.
TEST_F(FileTraceSinkTest, ASeriesKeepsItsLastFiles) {
  const std::string base = folder_ / "c.log";
  // Limit 0: record i goes to file i + 1.
  const std::string foreign = detail::NumberedFileName(base, 2);
  {
    LimitedFileTraceSink sink(base, 0, formatter_, TraceLevel::Debug);
    sink.Write(Record("0"));
    sink.Write(Record("1"));
    // File 2 is not the sink's kind of file any more: it stays.
    fs::remove(foreign);
    fs::create_directory(foreign);
    for (int i = 2; i < 25; ++i) sink.Write(Record(std::to_string(i)));
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected{fs::path(foreign).filename().string()};
  for (int i = 26 - kMaxTraceSeriesFiles; i <= 25; ++i)
    expected.push_back(fs::path(detail::NumberedFileName(base, i)).filename().string());
  EXPECT_EQ(left, expected);
  EXPECT_EQ(Read(base + ".0025"), "H\n24\nF\n");

  // Told to keep one, a sink keeps the file it writes.
  const std::string one = folder_ / "one.log";
  {
    LimitedFileTraceSink sink(one, 0, formatter_, TraceLevel::Debug, 1);
    for (int i = 0; i < 3; ++i) sink.Write(Record(std::to_string(i)));
  }
  EXPECT_FALSE(fs::exists(one + ".0002"));
  EXPECT_EQ(Read(one + ".0003"), "H\n2\nF\n");
}

// A series' folder is resolved once: renamed away and replaced by a link
// (as another user may do where the folder's parent lets them), it neither
// takes the next file nor loses a file of the same name to the roll.
TEST_F(FileTraceSinkTest, ASeriesStaysInTheFolderItBeganIn) {
  fs::create_directory(folder_ / "d");
  fs::create_directory(folder_ / "elsewhere");
  std::ofstream(folder_ / "elsewhere/t.log.0001") << "keep me";
  {
    // Limit 0, one file kept: record i goes to file i + 1, which removes
    // file i.
    LimitedFileTraceSink sink(folder_ / "d/t.log", 0, formatter_, TraceLevel::Debug, 1);
    sink.Write(Record("0"));
    fs::rename(folder_ / "d", folder_ / "moved");
    fs::create_directory_symlink(folder_ / "elsewhere", folder_ / "d");
    sink.Write(Record("1"));
  }
  EXPECT_EQ(Read(folder_ / "elsewhere/t.log.0001"), "keep me");
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere/t.log.0002"));
  EXPECT_FALSE(fs::exists(folder_ / "moved/t.log.0001"));
  EXPECT_EQ(Read(folder_ / "moved/t.log.0002"), "H\n1\nF\n");
}

// A link on the way to the folder that someone else can change (here: in a
// folder every user may write) leads no sink anywhere; nothing is made where
// it points.
TEST_F(FileTraceSinkTest, AFolderBehindALinkOthersCanChangeIsRefused) {
  fs::create_directory(folder_ / "shared");
  fs::permissions(folder_ / "shared", fs::perms::all);
  fs::create_directory(folder_ / "elsewhere");
  fs::create_directory_symlink(folder_ / "elsewhere", folder_ / "shared/l");
  {
    FileTraceSink plain(folder_ / "shared/l/p.log", formatter_, TraceLevel::Debug);
    EXPECT_THROW(plain.Write(Record("x")), std::ios_base::failure);
    LimitedFileTraceSink series(folder_ / "shared/l/s.log", 0, formatter_, TraceLevel::Debug);
    EXPECT_THROW(series.Write(Record("x")), std::ios_base::failure);
  }
  EXPECT_TRUE(fs::is_empty(folder_ / "elsewhere"));
}

// Each process start leaves a series of its own; the set-up of a new one
// keeps the newest ended ones, and what is not an ended series' own file.
TEST_F(FileTraceSinkTest, EarlierSeriesBeyondTheNewestGo) {
  const std::string stem = folder_ / "sv.log_main";
  // A pid that runs no process: a child that has ended and been reaped.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone), live = std::to_string(::getpid());
  const auto touch = [&](const std::string& name, long age_seconds) {
    std::ofstream(folder_ / name) << "x";
    const struct timespec times[2] = {{::time(nullptr) - age_seconds, 0},
                                      {::time(nullptr) - age_seconds, 0}};
    ::utimensat(AT_FDCWD, (folder_ / name).c_str(), times, 0);
  };
  // Five ended series, from the oldest; the newest file of a series dates it.
  const std::vector<std::string> series = {
      "sv.log_main_20260101_0000001_" + dead + ".log",
      "sv.log_main_20260102_00000012_" + dead + ".log",
      "sv.log_main_20260103_000000123_" + dead + ".log",
      "sv.log_main_20260104_0000004_" + dead + ".log",
      "sv.log_main_20260105_0000005_" + dead + ".log"};
  touch(series[0] + ".0000", 500);
  touch(series[0] + ".0001", 400);
  touch(series[1], 450);  // a plain file sink's: no number
  touch(series[2] + ".0000", 300);
  touch(series[3] + ".0007", 200);
  touch(series[4] + ".0000", 100);
  // A running process's series, however old, and names that only look like
  // series or belong to another stem.
  touch("sv.log_main_20250101_0000001_" + live + ".log.0000", 900);
  touch("sv.log_main_20250101_000000_" + dead + ".log", 900);  // no milliseconds
  touch("sv.log_main_20250101_0000001_" + dead + ".log.x", 900);
  touch("sv.log_main_20250101_0000001_" + dead + ".logx", 900);
  touch("sv.log_wd_big_20250101_0000001_" + dead + ".log", 900);
  touch("sv.log_main", 900);
  // An old series' name that is a link, or a file with a second name: not
  // the sinks' own files.
  const std::string link = "sv.log_main_20240101_0000001_" + dead + ".log";
  fs::create_symlink(folder_ / "sv.log_main", folder_ / link);
  const std::string linked = "sv.log_main_20240102_0000001_" + dead + ".log";
  touch(linked, 950);
  fs::create_hard_link(folder_ / linked, folder_ / "second-name");
  // Another user's file under an old series' name (only root can give a
  // file away), and a FIFO.
  const std::string theirs = "sv.log_main_20240103_0000001_" + dead + ".log";
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    touch(theirs, 960);
    ASSERT_EQ(::chown((folder_ / theirs).c_str(), 65534, 65534), 0);
  }
  const std::string fifo = "sv.log_main_20240104_0000001_" + dead + ".log.0000";
  ASSERT_EQ(::mkfifo((folder_ / fifo).c_str(), 0600), 0);

  RemoveEarlierTraceSeries(stem, 2);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder_.path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected = {
      link, linked, "second-name", "sv.log_main",
      "sv.log_main_20250101_0000001_" + dead + ".log.x",
      "sv.log_main_20250101_0000001_" + dead + ".logx",
      "sv.log_main_20250101_0000001_" + live + ".log.0000",
      "sv.log_main_20250101_000000_" + dead + ".log",
      series[3] + ".0007", series[4] + ".0000",
      "sv.log_wd_big_20250101_0000001_" + dead + ".log", fifo};
  if (as_root) expected.push_back(theirs);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);

  // A folder that is not there: nothing to do.
  RemoveEarlierTraceSeries(folder_ / "absent/sv.log_main", 0);
}

TEST(NumberedFileNameTest, AtLeastFourDigits) {
  EXPECT_EQ(detail::NumberedFileName("t.log", 0), "t.log.0000");
  EXPECT_EQ(detail::NumberedFileName("t.log", 42), "t.log.0042");
  EXPECT_EQ(detail::NumberedFileName("t.log", 9999), "t.log.9999");
  EXPECT_EQ(detail::NumberedFileName("t.log", 10000), "t.log.10000");
}

TEST(LimitedFileTraceSinkLimitTest, BytesCountedIn64BitsAndSaturated) {
  const TempFolder folder;
  struct Case {
    std::uint64_t kib;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {4194304, 4294967296ull},  // past 32 bits
      {4294967295ull, 4294967295ull * 1024},
      {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max()},
      {std::numeric_limits<std::uint64_t>::max() / 1024 + 1,
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LimitedFileTraceSink(folder / "x", c.kib, nullptr, TraceLevel::Debug).Limit(),
              c.bytes);
}

// Many threads through one size-limited sink: every file opens with its
// header and closes with its footer, and every line arrives whole, once.
TEST_F(FileTraceSinkTest, ConcurrentWritersNeverTearLines) {
  const std::string base = folder_ / "c.log";
  constexpr int kThreads = 6;
  constexpr int kLines = 400;
  {
    LimitedFileTraceSink sink(base, 4, nullptr, TraceLevel::Debug, 1000);  // keeps them all
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&sink, t] {
        for (int i = 0; i < kLines; ++i)
          sink.Write(TraceRecord("cat", "thread " + std::to_string(t) + " line " +
                                            std::to_string(i) + std::string(t * 7, '.'),
                                 TraceLevel::Info, 0, 1, t, 3661, 5, 0));
      });
    for (auto& t : threads) t.join();
  }
  const std::regex line(R"(01:01:01\.005\t1\t0x[0-9a-f]+\tInfo\t\[cat\]\tthread (\d) line (\d+)\.*)");
  std::vector<int> next(kThreads, 0);
  int files = 0;
  for (;; ++files) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%04d", files);
    if (!fs::exists(base + suffix)) break;
    std::istringstream in(Read(base + suffix));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_GE(lines.size(), 3u) << suffix;
    EXPECT_NE(lines.front().find("start at '"), std::string::npos) << suffix;
    EXPECT_NE(lines.back().find("end at '"), std::string::npos) << suffix;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(lines[i], m, line)) << suffix << ": " << lines[i];
      const int thread = std::stoi(m[1]);
      EXPECT_EQ(std::stoi(m[2]), next[thread]++);  // in order, none lost or doubled
    }
  }
  EXPECT_GT(files, 10);
  EXPECT_EQ(next, std::vector<int>(kThreads, kLines));
}

}  // namespace
}  // namespace spoor
