// halvgard-control -Q against the stand-in product's quarantine task.
#include "admin_tools/console_plugin/commands/quarantine_handler.h"

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/testing/standin_product.h"
#include "include/vigil/time_conv.h"
#include "quarantine_iface/src/quarantine_protocol.h"

namespace quarantine_handler_test {
namespace {

namespace Q = Vigil::Quarantine;
namespace fsys = std::filesystem;
using console_testing::RunResult;
using ObjectType = Vigil::Events::Quarantine::ObjectType;

// The process's working directory for the life of the object.
class InDirectory {
 public:
  // The old path is taken in the initialiser, before the body moves the process away. If the body
  // throws because the folder cannot be entered, no destructor runs and the directory is still the
  // old one.
  explicit InDirectory(const std::string& path) : old_(fsys::current_path()) {
    fsys::current_path(path);
  }
  // The working directory belongs to the whole process, so without this step later tests would
  // resolve relative names against this test's folder.
  ~InDirectory() { fsys::current_path(old_); }

 private:
  fsys::path old_;
};

class QuarantineCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("ORB_DEBUG");
    // The locale is process-wide state, so it is pinned here rather than inherited from whichever
    // test ran before.
    std::setlocale(LC_CTYPE, "C");
  }
  // Puts -Q in front, so a test lists just the words that follow it. The vector is taken by value
  // and the caller's list stays unchanged.
  RunResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "-Q");
    return product.Run(args);
  }
  // Writes a file in the product's folder and returns its path. The temporary stream closes at the
  // end of its statement, so the text is on disk before a command looks for it; an existing file
  // of that name is overwritten.
  std::string File(const std::string& name, const std::string& text = "x") {
    const std::string path = product.folder / name;
    std::ofstream(path) << text;
    return path;
  }
  // The filters received so far, in order of arrival. Comparing the size before and after a run
  // tells a sent request from a refused one, and back() is the latest.
  std::vector<Q::SQLFilter> Filters() const { return product.quarantine->Filters(); }

  console_testing::StandinProduct product;
};

// The text comes back after "Description: " in the error output of a refused add.
const Q::CommandError kDiskFull(static_cast<Q::ErrorType::Type>(5), L"disk full");

// What a user's filter becomes in the request, or the words of its refusal.
TEST_F(QuarantineCommandsTest, FiltersThroughTheFieldMap) {
  // One of `condition` and `error` is set in each row. An empty condition is not the same as
  // nullptr: it means a request was sent that selects without a condition.
  struct Case {
    const char* query;
    const char* condition;  // nullptr: refused with `error`
    const char* error;
  };
  // Field names match in any case, but are the user's names: ThreatType becomes Verdict, while
  // Verdict itself is unknown. Mode is read as octal, so 644 is 6*64 + 4*8 + 4 = 420, and 9 is
  // refused as it is no octal digit. 5000000000 is past 4294967295, the most that 32 bits hold. A
  // quoted danger level must be a name, so '1' fails where i'1' passes.
  const Case cases[] = {
      {"ThreatType == Malware", "(Verdict == i'4')", nullptr},
      {"ObjectType == 'Backup'", "(Type == i'2')", nullptr},
      {"DangerLevel == 'high'", "(DangerLevel == i'1')", nullptr},
      {"DangerLevel == i'1'", "(DangerLevel == i'1')", nullptr},
      {"DangerLevel == '1'", nullptr, "Error: Invalid enum value: 1\n"},
      {"Mode == 644", "(Mode == i'420')", nullptr},
      {"Mode == 9", nullptr, "Error: Invalid file mode: 9\n"},
      {"Compound == 'yes'", "(IsComposite == i'1')", nullptr},
      {"Compound == 'Yes'", nullptr, "Error: Invalid boolean value\n"},
      {"Size == 5000000000", nullptr, "Error: Invalid integer value '5000000000'\n"},
      {"Verdict == 1", nullptr, "Error: Unknown field: Verdict\n"},
      {"IsComposite == 1", nullptr, "Error: Unknown field: IsComposite\n"},
      {"FILENAME == 'a b'", "(Filename == s'a b')", nullptr},
      {"all", "", nullptr},
      {"ALL", "", nullptr},
      {"", "", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.query);
    // Requests pile up over the loop, so the count is taken afresh for each row.
    const auto before = Filters().size();
    const RunResult r = Run({"--query", k.query});
    // This tests the pointer, not the text, so the rows expecting "" take this branch too.
    if (k.condition) {
      EXPECT_EQ(r.status, 0) << r.err;
      // An ASSERT, because back() on an empty vector is undefined; the test must stop here if
      // nothing arrived.
      ASSERT_EQ(Filters().size(), before + 1);
      // Widens the expected text character by character, which is right as long as the table stays
      // plain ASCII.
      EXPECT_EQ(Filters().back().Condition,
                std::wstring(k.condition, k.condition + std::strlen(k.condition)));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, k.error);
      EXPECT_EQ(Filters().size(), before) << "nothing sent";
    }
  }
  // get-stat gives "all" to the converter like any other text.
  const RunResult r = Run({"--get-stat", "--query", "all"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error: "), std::string::npos);
}

// Runs the same table through both commands, since each takes --limit and --offset and must treat
// them alike.
TEST_F(QuarantineCommandsTest, Paging) {
  struct Case {
    std::vector<std::string> args;
    unsigned limit, offset;
    // When this is set, `limit` and `offset` are placeholders that the loop does not look at.
    const char* error;
  };
  // Without --limit the request carries 4294967295, the largest 32-bit unsigned number. The whole
  // text must be a plain number: 1e3 and 12abc are refused instead of being cut to 1 and 12, and
  // -1 is refused instead of wrapping round to 4294967295.
  const Case cases[] = {
      {{}, 4294967295u, 0, nullptr},
      {{"--limit", "10", "--offset", "20"}, 10, 20, nullptr},
      {{"--limit", "1e3"}, 0, 0, "Error: The 1e3 value is not a correct value of --limit.\n"},
      {{"--offset", "12abc"}, 0, 0, "Error: The 12abc value is not a correct value of --offset.\n"},
      {{"--limit", "-1"}, 0, 0, "Error: The -1 value is not a correct value of --limit.\n"},
  };
  for (const char* command : {"--query", "--mass-remove"}) {
    for (const Case& k : cases) {
      std::vector<std::string> args{command};
      args.insert(args.end(), k.args.begin(), k.args.end());
      // The first row has no arguments, so args[0] may not be read for it.
      SCOPED_TRACE(command + (k.args.empty() ? std::string() : " " + k.args[0]));
      const RunResult r = Run(args);
      if (k.error) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, k.error);
        // After a refusal, back() would still be the filter of an earlier run, or nothing at all,
        // so the checks below are skipped.
        continue;
      }
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(Filters().back().Limit, k.limit);
      EXPECT_EQ(Filters().back().Offset, k.offset);
    }
  }
  // The filter is read before the numbers.
  const RunResult r = Run({"--mass-remove", "--limit", "x", "--query", "Nope == 1"});
  EXPECT_EQ(r.err, "Error: Unknown field: Nope\n");
}

// The danger level, threat type and certainty each differ from their Orig partner, so a detailed
// listing that swaps two of them fails. OrigThreatNames is left unset and gives the empty "Orig
// threat names" line.
Q::QuarantineObject Record(ObjectType::Type type, ObjectType::Type orig_type) {
  Q::QuarantineObject o;
  o.Filename = L"/home/u/eicar.com";
  o.Type = type;
  o.OrigType = orig_type;
  o.DangerLevel = Loom::Settings::DangerLevel::High;
  o.OrigDangerLevel = Loom::Settings::DangerLevel::Low;
  o.VerdictType = Loom::Settings::VerdictType::Malware;
  o.OrigVerdictType = Loom::Settings::VerdictType::Adware;
  o.DetectCertainty = Vigil::Events::DetectCertainty::Sure;
  o.OrigDetectCertainty = Vigil::Events::DetectCertainty::Suspicion;
  o.ThreatNames = "EICAR";
  o.UID = 1000;
  o.GID = 100;
  // An octal literal, 420 in decimal, which the listing must show as 644 again.
  o.Mode = 0644;
  o.AddTimestamp = 1300000000;
  o.Size = 68;
  return o;
}

// The three objects show which lines depend on the kind. A Backup lists its danger level, threat
// and certainty; a UserAdded object leaves them out although the record holds values. --detailed
// adds the Orig lines.
TEST_F(QuarantineCommandsTest, RecordsBriefAndDetailed) {
  const std::string when = Vigil::TimeToStr(1300000000, false);
  // These lines have no Orig partner and read the same in the brief and the detailed form, so the
  // expected texts share them.
  const std::string tail = "\tCompound object: no\n\tUID: 1000\n\tGID: 100\n\tMode: 644\n\tAddTime: " +
                           when + "\n\tSize: 68\n";
  // The order of the three Put calls matters: it gives the IDs 1, 2 and 3 that the expected texts
  // spell out.
  const long long backup = product.quarantine->Put(Record(ObjectType::Backup, ObjectType::Clean));
  const long long user = product.quarantine->Put(Record(ObjectType::UserAdded, ObjectType::Infected));
  const long long plain = product.quarantine->Put(Record(ObjectType::UserAdded, ObjectType::UserAdded));

  RunResult r = Run({"--get-one", std::to_string(backup)});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Object ID: 1\n\tFilename: /home/u/eicar.com\n\tObject type: Backup\n"
                   "\tDanger level: High\n\tThreat type: Malware\n\tDetect certainty: Sure\n"
                   "\tThreat names: EICAR\n" + tail);
  r = Run({"--get-one", std::to_string(backup), "--detailed"});
  EXPECT_EQ(r.out, "Object ID: 1\n\tFilename: /home/u/eicar.com\n\tObject type: Backup\n"
                   "\tOrig object type: Clean\n"
                   "\tDanger level: High\n\tOrig danger level: Low\n"
                   "\tThreat type: Malware\n\tOrig threat type: Adware\n"
                   "\tDetect certainty: Sure\n\tOrig detect certainty: Suspicion\n"
                   "\tThreat names: EICAR\n\tOrig threat names: \n" + tail);
  // The original kind is Infected, so the Orig lines appear even though the current kind,
  // UserAdded, drops its own danger, threat and certainty lines.
  r = Run({"--get-one", std::to_string(user), "--detailed"});
  EXPECT_EQ(r.out, "Object ID: 2\n\tFilename: /home/u/eicar.com\n\tObject type: UserAdded\n"
                   "\tOrig object type: Infected\n\tOrig danger level: Low\n"
                   "\tOrig threat type: Adware\n\tOrig detect certainty: Suspicion\n"
                   "\tOrig threat names: \n" + tail);
  r = Run({"--query"});
  EXPECT_EQ(r.out,
            "Objects returned: 3\n"
            "Object ID: 1\n\tFilename: /home/u/eicar.com\n\tObject type: Backup\n"
            "\tDanger level: High\n\tThreat type: Malware\n\tDetect certainty: Sure\n"
            "\tThreat names: EICAR\n" + tail +
            "Object ID: 2\n\tFilename: /home/u/eicar.com\n\tObject type: UserAdded\n" + tail +
            "Object ID: 3\n\tFilename: /home/u/eicar.com\n\tObject type: UserAdded\n" + tail);
  (void)plain;

  // A kind without a name: the lines before it stay, then the error.
  Q::QuarantineObject odd = Record(ObjectType::UserAdded, ObjectType::UserAdded);
  // Value-initialising the enum gives 0, the number that the error message below quotes.
  odd.OrigType = ObjectType::Type{};
  odd.Mode = 0;
  const long long bad = product.quarantine->Put(odd);
  // The brief form does not show the original kind, so the missing name does no harm here and the
  // listing runs to its end.
  r = Run({"--get-one", std::to_string(bad)});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\tMode: 0\n"), std::string::npos);
  r = Run({"--get-one", std::to_string(bad), "--detailed"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Object ID: 4\n\tFilename: /home/u/eicar.com\n\tObject type: UserAdded\n");
  EXPECT_EQ(r.err, "Error: The 0 value is not a correct value for the ObjectType setting.\n");
}

// A quarantined file's name and its threat's are stored as they came: a line
// break or a terminal's sequence in them shows escaped, on the record's own
// line.
TEST_F(QuarantineCommandsTest, StoredNamesShowTheirControlCharactersEscaped) {
  // The record is Infected while its name contains text shaped like an "Object type: Clean" line.
  // Printed raw, the break would put a false line above the true one.
  Q::QuarantineObject o = Record(ObjectType::Infected, ObjectType::Infected);
  // A hex escape in a C++ literal swallows as many hex digits as follow it, so these are placed
  // before a character that is not one, or at the end.
  o.Filename = L"/home/u/a\n\tObject type: Clean\x1b]2;owned\x07";
  o.ThreatNames = "EICAR\x1b[2J\x7f";
  const long long id = product.quarantine->Put(o);
  const RunResult r = Run({"--get-one", std::to_string(id)});
  EXPECT_EQ(r.status, 0) << r.err;
  // rfind with position 0 can match at the very start only, so a result of 0 means that the output
  // begins with this text.
  EXPECT_EQ(r.out.rfind("Object ID: " + std::to_string(id) +
                            "\n\tFilename: /home/u/a\\n\\tObject type: Clean\\x1b]2;owned\\x07\n"
                            "\tObject type: Infected\n",
                        0),
            0u)
      << r.out;
  // 0x7f lies outside the low control range 0x00 to 0x1f but is a control character as well, so it
  // must be escaped too.
  EXPECT_NE(r.out.find("\tThreat names: EICAR\\x1b[2J\\x7f\n"), std::string::npos) << r.out;
}

TEST_F(QuarantineCommandsTest, AddObjectChecksEveryFileFirst) {
  // The cases use relative names, which would otherwise be looked up where the test program was
  // started. This local object goes before the fixture does, so the process has left the folder by
  // the time the product is torn down.
  InDirectory here(product.folder.path());
  const std::string a = File("a.txt");
  fsys::create_directory(product.folder / "dir");
  struct Case {
    std::vector<std::string> files;
    std::string error;
  };
  // In the first row the good a.txt precedes the bad path and must still not be sent.
  // /proc/self/status counts as a regular file, so the regular-file check alone would let it
  // through.
  const Case cases[] = {
      {{"a.txt", "/proc/self/status"},
       "Error: Error: couldn't add the /proc/self/status file stored in a specific file system.\n"},
      {{"dir"}, "Error: 'dir' is not a regular file.\n"},
      {{"missing.txt"}, "Error: Couldn't access 'missing.txt': No such file or directory.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.files.back());
    std::vector<std::string> args{"--add-object"};
    args.insert(args.end(), k.files.begin(), k.files.end());
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, k.error);
    // Added() keeps its entries over the loop, so a path sent by an earlier case would show here
    // as well.
    EXPECT_TRUE(product.quarantine->Added().empty()) << "nothing sent";
  }

  // Through a linked folder the typed path and the normalised one differ:
  // what is sent ("status" here, a link into a pseudo file system) is what
  // is checked, and the message names the value as typed.
  fsys::create_directories(product.folder / "sub/inner");
  // The kernel follows `link` into sub/inner, so link/../status as typed opens sub/status, an
  // ordinary file that would pass. Resolving ".." in the text first gives `status` in the product
  // folder, which leads to /proc and must be refused.
  File("sub/status");
  fsys::create_directory_symlink(product.folder / "sub/inner", product.folder / "link");
  fsys::create_symlink("/proc/self/status", product.folder / "status");
  RunResult r = Run({"--add-object", "link/../status"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Error: couldn't add the link/../status file stored in a specific file "
                   "system.\n");
  EXPECT_TRUE(product.quarantine->Added().empty());

  // A relative path travels normalised and absolute.
  fsys::create_directory(product.folder / "a");
  File("b.txt", "bee");
  r = Run({"--add-object", "a/../b.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string b = product.folder / "b.txt";
  EXPECT_EQ(r.out, "File '" + b + "' has been added to quarantine; the file ID = 1.\n");
  // Comparing the whole list also shows that none of the refused paths above slipped in.
  EXPECT_EQ(product.quarantine->Added(), std::vector<std::string>{b});
}

TEST_F(QuarantineCommandsTest, AddObjectStopsAtTheFirstRefusal) {
  const std::string one = File("one"), two = File("two"), three = File("three");
  // The refusal is tied to the path of the second file, so the first still goes through.
  product.quarantine->RefuseAdd(two, kDiskFull);
  const RunResult r = Run({"--add-object", one, two, three});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "File '" + one + "' has been added to quarantine; the file ID = 1.\n");
  EXPECT_EQ(r.err, "Error: couldn't add the specified file to quarantine.\nDescription: disk full\n");
  // Added() records what was asked for, including the refused file, while Objects() holds what was
  // kept: two entries against one. `three` is in neither, as the command stopped before it.
  EXPECT_EQ(product.quarantine->Added(), (std::vector<std::string>{one, two}));
  EXPECT_EQ(product.quarantine->Objects().size(), 1u) << "the first stays in quarantine";
}

TEST_F(QuarantineCommandsTest, IdentifiersAndSingleObjects) {
  for (const char* command : {"--get-one", "--remove", "--restore"}) {
    // The whole text has to be the number. A lenient conversion would read 12abc as 12, 1.5 as 1
    // and skip the blank before 1.
    for (const char* bad : {"12abc", "1.5", "", " 1"}) {
      SCOPED_TRACE(std::string(command) + " '" + bad + "'");
      const RunResult r = Run({command, bad});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string("Error: The ") + bad +
                           " value is not a correct ID of a quarantine/backup object.\n");
    }
  }
  // The ID is wrong too, but the message is about the file name, so --file is checked before the
  // ID.
  const RunResult empty_file = Run({"--restore", "bad", "--file", ""});
  EXPECT_EQ(empty_file.err, "Error: The filename is empty. Specify a filename with --file.\n");

  const long long id = product.quarantine->Put(Record(ObjectType::UserAdded, ObjectType::UserAdded));
  RunResult r = Run({"--remove", std::to_string(id)});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  // The ID is well formed this time but its object is gone, so the refusal comes from the service
  // with status 2, where a malformed ID gives 1.
  r = Run({"--remove", std::to_string(id)});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Error: couldn't delete the file with ID 1.\nDescription: no such object\n");
  // A negative number passes the check of the ID's form; it is the service that finds no such
  // object.
  r = Run({"--get-one", "-7"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Error: couldn't get information about the object with ID -7.\n"
                   "Description: no such object\n");
}

// One long story in which each step needs the state left by those before it: add, export, restore,
// import from that export, restore again. Moving a step changes the IDs and counts expected later.
TEST_F(QuarantineCommandsTest, RestoreExportImportAndStatistics) {
  // "sample" is 6 bytes long, the size that the statistics report below.
  const std::string file = File("eicar.com", "sample");
  RunResult r = Run({"--add-object", file});
  ASSERT_EQ(r.status, 0) << r.err;
  // Adding takes the file away from its place, which gives the later check that --restore brings
  // it back its meaning.
  EXPECT_FALSE(fsys::exists(file));

  r = Run({"--get-stat"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("Quarantine/backup statistics:\n\tObjects: 1\n\tSize: 6\n\tLast added: ", 0),
            0u);
  // "unknown" stands for the time when there are no objects, so with one object it must not
  // appear.
  EXPECT_EQ(r.out.find("unknown"), std::string::npos);

  const std::string out = product.folder / "out";
  r = Run({"--export", out, "--query", "Size > 1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "The specified files have been exported to " + out + ".\n");
  // The filter of --export goes through the same conversion as that of --query, the bare 1
  // becoming i'1'.
  EXPECT_EQ(Filters().back().Condition, L"(Size > i'1')");
  r = Run({"--export", file + ".x", "--query", "Size > 1"});
  EXPECT_EQ(r.status, 0) << "a path that does not exist is the task's business";
  File("plain");
  r = Run({"--export", product.folder / "plain"});
  EXPECT_EQ(r.err, "Error: The specified path " + product.folder / "plain" +
                       " is incorrect. It is not a directory.\n");
  r = Run({"--export", ""});
  EXPECT_EQ(r.err, "Error: The destination directory is empty. Specify the path to a directory "
                   "with --export.\n");

  // Without --file: the object's own path, found with GetOne.
  r = Run({"--restore", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "The file " + file + " has been restored.\n");
  EXPECT_TRUE(fsys::exists(file));
  // A restored object leaves the quarantine, so a second attempt finds nothing under its ID.
  r = Run({"--restore", "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Error: couldn't restore the file with ID 1.\nDescription: no such object\n");

  r = Run({"--get-stat"});
  EXPECT_EQ(r.out, "Quarantine/backup statistics:\n\tObjects: 0\n\tSize: 0\n\tLast added: unknown\n");

  // The folder exists but has no quarantine.db directly in it, which is refused with status 1;
  // `out` has one thanks to the export above.
  r = Run({"--import", product.folder.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Specify the directory that you previously exported the objects to (it "
                   "contains a quarantine.db file).\n");
  r = Run({"--import", out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "The specified objects have been imported from " + out + ".\n");

  // With --file: no GetOne, the destination made absolute.
  const std::string target = GetFullPath("restored.txt");
  // The imported object does not get its old number 1 back but the next one, 2.
  r = Run({"--restore", "2", "--file", "restored.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "The file " + target + " has been restored.\n");
  // The file was written to the working directory, outside the product's folder, so the test
  // clears it away itself. remove() returns false if there was nothing to delete, so this also
  // proves that the file was restored.
  EXPECT_TRUE(fsys::remove(target));

  // Object 2 has just been restored, so the quarantine is empty and the command succeeds with
  // nothing to count.
  r = Run({"--mass-remove"});
  EXPECT_EQ(r.out, "No objects were deleted.\n");
  product.quarantine->Put(Q::QuarantineObject());
  product.quarantine->Put(Q::QuarantineObject());
  r = Run({"--mass-remove", "--query", "all"});
  EXPECT_EQ(r.out, "2 objects have been deleted.\n");
}

TEST_F(QuarantineCommandsTest, FailuresOfTheTaskAndOfTheRoad) {
  // The refusal carries an empty message, so the output must end without a "Description:" line.
  product.server.Script().Add(Q::QuarantineCommand::MassRemove,
                              Standins::Failure{Standins::Failure::Refuse,
                                                BLIface::Settings::CommandError(
                                                    static_cast<BLIface::Protocol::ErrorType::Type>(3),
                                                    L"")});
  RunResult r = Run({"--mass-remove"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "Couldn't mass-remove objects from quarantine/backup.\n");

  // With the task gone there is nothing to put the request to. That is an error of the command
  // itself, status 1, unlike the service's refusal above with status 2.
  product.RemoveTask(BLIface::Task::TaskClass::Quarantine);
  r = Run({"--query"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Couldn't access the Quarantine task.\n");
}

}  // namespace
}  // namespace quarantine_handler_test
