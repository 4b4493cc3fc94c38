/*
 * Checks the argument holders, the output stream and the path helpers against exact values and
 * exact message texts. Parsed options are built by hand, so no command line is involved, and
 * Failure turns a throw into its text, which lets one table hold both accepted and refused input.
 * The tests that touch the disk share a fixture that gives each of them a fresh folder and removes
 * it afterwards.
 */
#include "admin_tools/console_plugin/command_args.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/testing/capture_std.h"

namespace command_args_test {
namespace {

namespace po = boost::program_options;
namespace fs = std::filesystem;
using Loom::SerializeUtil::DataFormat;

// Values are stored as std::string and marked as not defaulted, like options the user typed. Of
// two entries with the same name the first stays, because emplace does not overwrite.
po::variables_map Options(std::vector<std::pair<const char*, std::string>> values) {
  po::variables_map options;
  for (auto& [name, value] : values) options.emplace(name, po::variable_value(value, false));
  return options;
}

// Gives the exception's text, or "" when f returns normally, so "" in a table row means success.
// Only types derived from std::exception are caught; others pass through to the test framework.
template <class F>
std::string Failure(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(CommandArgsTest, FileArgs) {
  struct Case {
    std::vector<std::pair<const char*, std::string>> options;
    std::optional<std::string> file;
    DataFormat::Type format;
    std::string error;
  };
  // "a.XML" selects XML because case is ignored, while "a.xmlx" stays INI because the name must
  // end in ".xml". The row with "ini" shows that an explicit format wins over the file name.
  const Case cases[] = {
      {{}, std::nullopt, DataFormat::Ini, ""},
      {{{"file", "a.XML"}}, "a.XML", DataFormat::Xml, ""},
      {{{"file", "a.XML"}, {"file-format", "ini"}}, "a.XML", DataFormat::Ini, ""},
      {{{"file-format", "Xml"}}, std::nullopt, DataFormat::Xml, ""},
      {{{"file", "a.xmlx"}}, "a.xmlx", DataFormat::Ini, ""},
      {{{"file", ""}}, std::nullopt, DataFormat::Ini, "The filename is empty."},
      {{{"file", "a"}, {"file-format", "json"}}, {}, {}, "The file format json is unknown."},
  };
  for (const Case& c : cases) {
    const auto options = Options(c.options);
    const std::string error = Failure([&] { FileArgs{options}; });
    EXPECT_EQ(error, c.error);
    // A refused row has no object to look at, so its file and format columns are never compared.
    if (!error.empty()) continue;
    const FileArgs args(options);
    EXPECT_EQ(args.file, c.file);
    EXPECT_EQ(args.format, c.format);
  }
}

TEST(CommandArgsTest, TaskIdArgs) {
  struct Case {
    std::string text;
    bool by_name;
    long long id;
    std::string error;
  };
  // 9223372036854775807 is the largest 64-bit signed value; the next number must be refused, not
  // wrapped. The whole text must be a number, so "12a" and " 1" fail too, and the message repeats
  // the text as given, hence its two blanks for " 1".
  const Case cases[] = {
      {"12", false, 12, ""},
      {"-7", false, -7, ""},
      {"9223372036854775807", false, 9223372036854775807LL, ""},
      {"12a", false, 0, "The task ID 12a is not a correct task ID."},
      {"9223372036854775808", false, 0,
       "The task ID 9223372036854775808 is not a correct task ID."},
      {" 1", false, 0, "The task ID  1 is not a correct task ID."},
      {"", false, 0, "The task ID  is not a correct task ID."},
      {"42", true, 0, ""},
      {"", true, 0, "The task name is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto options = Options({{"get-task-state", c.text}});
    // Added separately because Options can store only strings and this switch holds a bool.
    if (c.by_name) options.emplace("use-name", po::variable_value(true, false));
    const std::string error = Failure([&] { TaskIdArgs("get-task-state", options); });
    EXPECT_EQ(error, c.error);
    if (!error.empty()) continue;
    const TaskIdArgs args("get-task-state", options);
    EXPECT_EQ(args.UseTaskName(), c.by_name);
    // With a name the identifier carries no meaning, so "42" given by name is checked through
    // Name() alone.
    if (c.by_name)
      EXPECT_EQ(args.Name(), c.text);
    else
      EXPECT_EQ(args.Id(), c.id);
  }
}

TEST(CommandArgsTest, GetSettingsArgsKeepsItemsInOrder) {
  auto options = Options({{"get-settings", "3"}, {"file", "out.xml"}});
  // The wanted items are deliberately out of alphabetical order: a holder that sorted them would
  // fail the comparison below.
  options.emplace("get-var",
                  po::variable_value(std::vector<std::string>{"b.y", "a.x"}, false));
  const GetSettingsArgs args("get-settings", options);
  EXPECT_EQ(args.task.Id(), 3);
  EXPECT_EQ(args.file.format, DataFormat::Xml);
  EXPECT_EQ(args.items, (std::vector<std::string>{"b.y", "a.x"}));
}

// Gives each test its own folder; TearDown deletes it with whatever the test left inside.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array and not
    // a literal.
    char pattern[] = "/tmp/command_args_test.XXXXXX";
    dir_ = ::mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // A file that cannot be opened reads as "", the same as an empty one, so the tests compare
  // against non-empty texts.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

using OutputStreamTest = TempDir;

TEST_F(OutputStreamTest, TargetIsReplacedOnlyOnCommit) {
  const fs::path target = dir_ / "result.ini";
  // The unnamed stream is closed at the end of this statement, so "old" is on disk before the
  // output is opened.
  std::ofstream(target) << "old";
  {
    OutputStream out(target.string());
    // The cast is required: the stream operators for text are templates, and template deduction
    // does not consider OutputStream's conversion to std::ostream&.
    static_cast<std::ostream&>(out) << "half";
    // The command failed: no commit.
  }
  EXPECT_EQ(Read(target), "old");
  {
    OutputStream out(target.string());
    static_cast<std::ostream&>(out) << "new";
    // Before the commit the text belongs to the new file beside the target, so the target still
    // reads "old".
    EXPECT_EQ(Read(target), "old");
    out.Commit();
  }
  EXPECT_EQ(Read(target), "new");
  // Exactly one entry is left: neither the abandoned first output nor the committed second one
  // leaves its new file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Whoever owns the output folder swaps the new file for a link to a file of
// root's: nothing is written through the link, and the command fails.
TEST_F(OutputStreamTest, ASwappedTemporaryIsNotWrittenThrough) {
  const fs::path target = dir_ / "result.ini";
  // The victim lies beside the test folder, so the search below cannot mistake it for the new
  // file. For the same reason TearDown does not remove it, and the test has to. Its name is built
  // from the unique folder name to avoid collisions.
  const fs::path victim = dir_.parent_path() / (dir_.filename().string() + ".victim");
  std::ofstream(victim) << "root's own";
  std::ofstream(target) << "old";
  {
    OutputStream out(target.string());
    fs::path temporary;
    // The new file's name is not known in advance; it is the one entry that is not the target.
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path() != target) temporary = entry.path();
    ASSERT_FALSE(temporary.empty());
    fs::remove(temporary);
    fs::create_symlink(victim, temporary);
    static_cast<std::ostream&>(out) << "written by root";
    EXPECT_EQ(Failure([&] { out.Commit(); }),
              "Couldn't open for write the file " + target.string() + ".");
  }
  EXPECT_EQ(Read(victim), "root's own");
  EXPECT_EQ(Read(target), "old");
  fs::remove(victim);
}

TEST_F(OutputStreamTest, AFailedWriteFailsTheCommit) {
  // Standard output on a full device: the command fails.
  {
    // /dev/full can be opened, but writes to it fail with "no space left", which stands in for a
    // full disk.
    std::ofstream full("/dev/full");
    ASSERT_TRUE(full.is_open());
    std::streambuf* saved = std::cout.rdbuf(full.rdbuf());
    OutputStream out(std::nullopt);
    // The text is far larger than a usual stream buffer, so the device is hit while writing and
    // not just at the final flush.
    static_cast<std::ostream&>(out) << std::string(100000, 'x');
    const std::string failure = Failure([&] { out.Commit(); });
    // The saved buffer must return before `full` is destroyed, or std::cout would keep a pointer
    // to a dead buffer. The failure text is held in a variable so that the check can wait until
    // std::cout works again.
    std::cout.rdbuf(saved);
    std::cout.clear();
    EXPECT_EQ(failure, "Couldn't write to the standard output.");
  }
}

TEST_F(OutputStreamTest, DashIsStandardOutputAndMissingFolderFails) {
  console_testing::CaptureStd capture;
  for (const std::optional<std::string>& file : {std::optional<std::string>(), std::optional<std::string>("-")}) {
    OutputStream out(file);
    static_cast<std::ostream&>(out) << "x";
    out.Commit();
  }
  // One "x" comes from the run without a file and one from the run with "-".
  EXPECT_EQ(capture.out(), "xx");
  const std::string missing = (dir_ / "no" / "file").string();
  // The folder "no" does not exist, so no new file can be made in it and the constructor already
  // throws; Commit is not reached.
  EXPECT_EQ(Failure([&] { OutputStream out(missing); }),
            "Couldn't open for write the file " + missing + ".");
}

TEST(PathNormalizerTest, Normalize) {
  PathNormalizer n;
  EXPECT_EQ(Failure([&] { n.Normalize("a"); }),
            "Couldn't derive absolute path without current directory");
  // Only the outer blanks go; ".." stays because an absolute path is not resolved.
  EXPECT_EQ(n.Normalize(" /x/../y "), "/x/../y");
  EXPECT_EQ(Failure([&] { n.Cwd("tmp"); }), "Invalid current directory - must be absolute path");
  n.Cwd(" /home/u ");
  // From /home/u, "../../.." climbs to /home, then to /, and the third step stays there. An empty
  // path means the current directory itself, and a trailing slash is dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"a/b/../c", "/home/u/a/c"}, {"..", "/home"}, {"../../..", "/"},
      {".", "/home/u"},            {"", "/home/u"}, {" a/ ", "/home/u/a"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(n.Normalize(in), out) << in;
}

TEST(GetFullPathTest, RelativeJoinsTheInitialDirectory) {
  EXPECT_EQ(GetFullPath("/a/../b"), "/a/../b");
  // Here ".." is kept, unlike in PathNormalizer. The comparison holds only while the process is
  // still in its initial directory, so a test that changes it must change it back.
  EXPECT_EQ(GetFullPath("x/../y"), (fs::current_path() / "x/../y").string());
}

using TryAccessTest = TempDir;

TEST_F(TryAccessTest, TypeAndAccess) {
  const std::string file = (dir_ / "f").string();
  std::ofstream(file) << "x";
  const std::string dir = dir_.string();
  const std::string missing = (dir_ / "m").string();
  EXPECT_TRUE(TryAccess(file, R_OK, true));
  EXPECT_TRUE(TryAccess(dir, F_OK, false));
  // The folder is readable, so this refusal comes from its kind and not from its permissions.
  EXPECT_EQ(Failure([&] { TryAccess(dir, R_OK, true); }), "'" + dir + "' is not a regular file.");
  EXPECT_EQ(Failure([&] { TryAccess(file, R_OK, false); }), "'" + file + "' is not a directory.");
  EXPECT_EQ(Failure([&] { TryAccess(missing, R_OK, true); }),
            "Couldn't access '" + missing + "': No such file or directory.");
  // The file was created without an execute bit, so X_OK is refused. Root is left out because
  // permission bits alone do not decide its access.
  if (::geteuid() != 0) {
    EXPECT_EQ(Failure([&] { TryAccess(file, X_OK, true); }),
              "Couldn't access '" + file + "': Permission denied.");
  }
}

TEST_F(TryAccessTest, LongPathsBeyondTheSystemsLimit) {
  // A file below a folder chain whose path is longer than PATH_MAX, made
  // and removed one step at a time from inside (the working directory is
  // put back at the end).
  const fs::path start = fs::current_path();
  // Each level adds 201 characters with its slash, so 25 levels give 5025, above Linux's PATH_MAX
  // of 4096, while a single name stays below the limit of 255. The calls below get only the short
  // name, never the whole path.
  const std::string name(200, 'd');
  constexpr int kDepth = 25;
  fs::path deep = dir_;
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  for (int i = 0; i < kDepth; ++i) {
    ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(name.c_str()), 0);
    deep /= name;
  }
  std::ofstream("f") << "x";
  // Works as a destructor so that a failed assertion after this point cleans up too. It starts in
  // the deepest folder, steps up and removes the folder just left, 25 times.
  struct Cleanup {
    const fs::path& start;
    std::string name;
    ~Cleanup() {
      ::unlink("f");
      for (int i = 0; i < kDepth; ++i) {
        // Without the step up, the removal would look for the name in the wrong folder, so the
        // loop ends here.
        if (::chdir("..") != 0) break;
        ::rmdir(name.c_str());
      }
      (void)!::chdir(start.c_str());
    }
  } cleanup{start, name};
  const std::string file = (deep / "f").string();
  // Guards the test itself: with a shorter path the checks below would prove nothing about the
  // limit.
  ASSERT_GT(file.size(), static_cast<std::size_t>(PATH_MAX));
  EXPECT_NO_THROW(TryAccessLong(file, F_OK, true));
  // Messages this long are cut to the application error's capacity.
  const auto capped = [](const std::string& text) {
    // Passing the expected text through a real application_error cuts it exactly as the thrown one
    // was cut, so the test needs no number for the capacity.
    return std::string(application_error(text, APP_ERROR_CONTEXT()).what());
  };
  EXPECT_EQ(Failure([&] { TryAccessLong(deep.string(), F_OK, true); }),
            capped("'" + deep.string() + "' is not a regular file."));
  const std::string missing = deep.string() + "/m";
  EXPECT_EQ(Failure([&] { TryAccessLong(missing, F_OK, true); }),
            capped("Couldn't access '" + missing + "': No such file or directory."));
  // The short form cannot even name it.
  EXPECT_NE(Failure([&] { TryAccess(file, F_OK, true); }), "");
}

}  // namespace
}  // namespace command_args_test
