/*
 * Runs the validators over settings structures and compares the error texts they produce, in many
 * cases the complete list with its order and repeats. ErrorsOf is the shared route: it validates
 * one value and returns the messages. Path cases use real files, folders and links inside a
 * TempFolder, while some helpers in Details are called directly. Because repeated messages are
 * expected literally, merging or reordering checks in the validators makes tests here fail.
 */
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"
#include "configurator_iface/src/notifier_settings.h"
#include "configurator_iface/src/product_settings.h"
#include "configurator_iface/src/snmp_settings.h"
#include "configurator_iface/src/storage_settings.h"
#include "Loom/settings/update_settings.h"
#include "settings/pondix/settings/validators/validator.h"

namespace Vigil::Validation {
namespace {

using CommonFiles::testing::TempFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Widens byte by byte without decoding, which suits the ASCII paths and names used here.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A new Validator for each call keeps errors of an earlier call out of the list. The expectation
// on warnings runs with every use, so a problem filed as a warning instead of an error is noticed
// too.
template <class T>
std::vector<std::string> ErrorsOf(const T& value) {
  Validator<T> v;
  v.Validate(value);
  EXPECT_TRUE(v.GetWarnings().empty());
  std::vector<std::string> texts;
  for (const auto& e : v.GetErrors()) texts.push_back(e->what());
  return texts;
}

// The temporary stream is closed at the end of the statement, so the file is there when the
// function returns.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// Default values are enough, because the Validate specializations of these three types ignore
// their argument.
TEST(ProductValidators, StructuresWithoutRulesPassWhateverTheyHold) {
  EXPECT_TRUE(ErrorsOf(Vigil::Settings::RollbackSettings()).empty());
  EXPECT_TRUE(ErrorsOf(Vigil::Settings::QSSettings()).empty());
  EXPECT_TRUE(ErrorsOf(ConfiguratorIface::Settings::AVSSettings()).empty());
}

// The cases sit on both sides of the limit of 256. 256 characters pass with or without a known
// prefix, and 257 fail either way. "UDP:" in capitals is no known prefix, so its four characters
// count and 260 is too long.
TEST(ProductValidators, SnmpAddressLengthCountsWithoutTheTransportPrefix) {
  const std::string b256(256, 'b');
  const struct {
    std::string address;
    bool ok;
  } cases[] = {
      {"tcp:localhost:705", true}, {"udp:" + b256, true},       {"udp:" + b256 + "b", false},
      {"tcpipv6:" + b256, true},   {b256, true},                {b256 + "b", false},
      {"UDP:" + b256, false},      {"", true},
  };
  for (const auto& c : cases) {
    Vigil::Settings::SnmpSettings s;
    s.MasterAgentXAddress = c.address;
    const auto errors = ErrorsOf(s);
    // Prints the length and the first eight characters, enough to tell the cases apart without the
    // long run of letters.
    EXPECT_EQ(errors.empty(), c.ok) << c.address.size() << " bytes: " << c.address.substr(0, 8);
    if (!c.ok) {
      // The ending shows that the message shortens the address and names the limit without the
      // prefix, so it reads 256 for "udp:" as well.
      EXPECT_THAT(errors, ElementsAre(::testing::EndsWith("...'. Max. allowed size is 256.")));
    }
  }
}

TEST(ProductValidators, SingleFoldersMustExist) {
  TempFolder tmp;
  Vigil::Settings::QuarantineSettings q;
  q.QuarantineFolder = W(tmp.path());
  EXPECT_TRUE(ErrorsOf(q).empty());
  q.QuarantineFolder = W(tmp / "missing");
  EXPECT_THAT(ErrorsOf(q), ElementsAre("Incorrect Settings, property QuarantineFolder has invalid "
                                       "path '" + tmp / "missing" + "'"));
  // The folder is left unset, and the expected text shows that this counts as an empty path, which
  // a required folder may not have.
  Vigil::Settings::StatisticsSettings st;
  EXPECT_THAT(ErrorsOf(st),
              ElementsAre("Incorrect Settings, property StatisticsFolder has invalid empty path"));
  Loom::Settings::EventManagerSettings em(W(tmp / "missing"));
  EXPECT_EQ(ErrorsOf(em).size(), 1u);
}

// A symbolic link decides a path test only when root or this user owns it.
TEST(ProductValidators, LinksOfOtherUsersAreNotFollowed) {
  TempFolder tmp;
  ASSERT_EQ(::mkdir((tmp / "real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((tmp / "real").c_str(), (tmp / "mine").c_str()), 0);
  // The target is relative to the folder holding the link, not to the working directory of the
  // test.
  ASSERT_EQ(::symlink("real", (tmp / "relative").c_str()), 0);
  EXPECT_TRUE(Details::CheckPathExists(tmp / "mine"));
  // The link leads to real, ".." steps back from there to the temporary folder, and real is
  // entered again; the final "." is skipped.
  EXPECT_TRUE(Details::CheckPathExists(tmp / "relative/../real/."));
  // The walk stops at the missing component, before ".." could take it back.
  EXPECT_FALSE(Details::CheckPathExists(tmp / "missing/.."));
  EXPECT_FALSE(Details::CheckPathExists(""));
  // A link to itself puts its own path back in front on each round, until the limit on links ends
  // the walk with ELOOP.
  ASSERT_EQ(::symlink((tmp / "loop").c_str(), (tmp / "loop").c_str()), 0);
  EXPECT_FALSE(Details::CheckPathExists(tmp / "loop"));
  // What was found is said: the path is there, the link was not followed.
  Vigil::Settings::QuarantineSettings q;
  q.QuarantineFolder = W(tmp / "loop");
  EXPECT_THAT(ErrorsOf(q), ElementsAre("Incorrect Settings, property QuarantineFolder has invalid "
                                       "path '" + tmp / "loop" +
                                       "' (a symbolic link on the way is not followed)"));

  // The expectations above have already run at this point, so an ordinary user still gets them
  // checked.
  if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
  ASSERT_EQ(::symlink((tmp / "real").c_str(), (tmp / "planted").c_str()), 0);
  // lchown changes the link, where chown would change the folder behind it and leave the link with
  // its old owner. The test runs as root here, so the new owner is neither root nor the current
  // user.
  ASSERT_EQ(::lchown((tmp / "planted").c_str(), 54321, 54321), 0);
  EXPECT_FALSE(Details::CheckPathExists(tmp / "planted"));
  // With a trailing slash the system's own lstat would follow the link. TrustedStat drops the
  // slash while splitting, so the link is still seen as a link.
  EXPECT_FALSE(Details::CheckPathExists(tmp / "planted/"));
  struct stat st;
  EXPECT_EQ(Details::TrustedStat(tmp / "planted", st), ELOOP);
  q.QuarantineFolder = W(tmp / "planted");
  EXPECT_THAT(ErrorsOf(q), ElementsAre(::testing::EndsWith(
                               "'" + tmp / "planted" + "' (a symbolic link on the way is not followed)")));
}

// Covers the texts first by errno value and then through a validator. The file exists, so its
// parent is not tried, and the detail comes from the directory test rather than from an errno
// value.
TEST(ProductValidators, PathChecksSayWhatTheyFound) {
  const struct {
    int error;
    std::string found;
  } cases[] = {{0, ""}, {ENOENT, ""}, {ELOOP, "a symbolic link on the way is not followed"},
               {EACCES, "Permission denied"}, {ENOTDIR, "Not a directory"}};
  for (const auto& c : cases) EXPECT_EQ(Details::FoundByPathCheck(c.error), c.found) << c.error;
  TempFolder tmp;
  Touch(tmp / "file");
  Vigil::Settings::EventStorageSettings s;
  s.EventStorageFolder = W(tmp / "file");
  // Erase ends the check before the move folder, which leaves the storage folder's error alone in
  // the list.
  s.RotateMethod = Vigil::Settings::EventStorage::RotateMethod::Erase;
  EXPECT_THAT(ErrorsOf(s), ElementsAre("Incorrect Settings, property EventStorageFolder has "
                                       "invalid path '" + tmp / "file" + "' (not a directory)"));
}

// The resulting text is compared for false answers too, which pins that the path is left empty
// then. In " a/b " the blanks go first, then "/b", leaving "a".
TEST(ProductValidators, GetParentCutsTheLastComponent) {
  const struct {
    std::string in;
    bool answer;
    std::string out;
  } cases[] = {{"/var/log/x/", true, "/var/log"}, {"/x", true, "/"}, {"x", false, ""},
               {"/", false, ""},                  {" a/b ", true, "a"}, {"//a//b", true, "//a"}};
  for (const auto& c : cases) {
    std::string p = c.in;
    EXPECT_EQ(Details::GetParent(p), c.answer) << c.in;
    EXPECT_EQ(p, c.out) << c.in;
  }
}

// A folder may be missing as long as its parent exists: "new" passes, while "new/deeper" has a
// missing parent and fails. "relative" gets two errors, one for not being absolute and one because
// neither it nor a parent can be found. The empty folder fails three tests.
TEST(ProductValidators, EventStorageFolderExistsOrHasAnExistingParent) {
  TempFolder tmp;
  Touch(tmp / "file");
  const struct {
    std::string folder;
    size_t errors;
  } cases[] = {
      {"", 3},
      {tmp.path(), 0},
      {tmp.path() + "///", 0},
      {tmp / "new", 0},
      {tmp / "new/deeper", 1},
      {tmp / "file", 1},
      {"relative", 2},
  };
  for (const auto& c : cases) {
    Vigil::Settings::EventStorageSettings s;
    s.EventStorageFolder = W(c.folder);
    s.RotateMethod = Vigil::Settings::EventStorage::RotateMethod::Erase;
    // This value would raise errors under Move; the matching error counts show that Erase leaves
    // it unread.
    s.RotateMoveFolder = L"not checked";
    const auto errors = ErrorsOf(s);
    EXPECT_EQ(errors.size(), c.errors) << c.folder;
    for (const auto& e : errors) EXPECT_THAT(e, ::testing::HasSubstr("EventStorageFolder"));
  }
}

TEST(ProductValidators, MoveFolderMustExistOnTheEventStorageDevice) {
  TempFolder tmp;
  Vigil::Settings::EventStorageSettings s;
  s.EventStorageFolder = W(tmp.path());
  s.RotateMethod = Vigil::Settings::EventStorage::RotateMethod::Move;
  s.RotateMoveFolder = L"";
  // The raw text, the trimmed text, the leading slash and the lookup are tested one after another,
  // and an empty value fails in each of them, hence four equal messages.
  EXPECT_THAT(ErrorsOf(s),
              ElementsAre("Incorrect Settings, property RotateMoveFolder has invalid empty path",
                          "Incorrect Settings, property RotateMoveFolder has invalid empty path",
                          "Incorrect Settings, property RotateMoveFolder has invalid empty path",
                          "Incorrect Settings, property RotateMoveFolder has invalid empty path"));
  // Once the blanks are trimmed, both settings name the same folder, so the devices are equal.
  s.RotateMoveFolder = W(" " + tmp.path() + " ");
  EXPECT_TRUE(ErrorsOf(s).empty());
  // /proc is a file system of its own on every Linux machine.
  s.RotateMoveFolder = L"/proc";
  EXPECT_THAT(ErrorsOf(s), ElementsAre("Incorrect settings, pathes of RotateMoveFolder and "
                                       "EventStorageFolder settings have to be on the same "
                                       "device."));
}

// Builds an entry from the three values the recipient check depends on, so the cases below differ
// just in those.
Vigil::Settings::NotifierSettings::NotifySmtpSettings Entry(
    Vigil::Settings::Notifier::RecipientListType::Type list, std::vector<std::wstring> own,
    bool enable = true) {
  Vigil::Settings::NotifierSettings::NotifySmtpSettings e;
  e.UseRecipientList = list;
  e.Recipients = std::move(own);
  e.Enable = enable;
  return e;
}

TEST(ProductValidators, EnabledNotificationsNeedSenderAndRecipients) {
  using List = Vigil::Settings::Notifier::RecipientListType;
  // Four entries are set up: a good one, one with a blank recipient, a disabled one without
  // recipients, and one that uses both lists while both are empty. The disabled third entry raises
  // nothing but keeps its place, so the last one is reported as #4.
  Vigil::Settings::NotifierSettings s;
  s.CommonSmtpSettings.Sender = L"  ";
  s.SmtpNotifies.push_back(std::make_shared<Vigil::Settings::NotifierSettings::NotifySmtpSettings>(
      Entry(List::Local, {L"a@b"})));
  s.SmtpNotifies.push_back(std::make_shared<Vigil::Settings::NotifierSettings::NotifySmtpSettings>(
      Entry(List::Local, {L" "})));
  s.SmtpNotifies.push_back(std::make_shared<Vigil::Settings::NotifierSettings::NotifySmtpSettings>(
      Entry(List::Global, {}, false)));
  s.SmtpNotifies.push_back(std::make_shared<Vigil::Settings::NotifierSettings::NotifySmtpSettings>(
      Entry(List::Both, {})));
  // With SMTP off, the blank sender and the bad entries are all passed over.
  s.EnableSmtp = false;
  EXPECT_TRUE(ErrorsOf(s).empty());

  s.EnableSmtp = true;
  EXPECT_THAT(ErrorsOf(s),
              ElementsAre("Incorrect settings, CommonSmtpSettings:Sender is empty",
                          "Incorrect settings, SmtpNotifies setting #2 has empty recipient list",
                          "Incorrect settings, SmtpNotifies setting #4 has empty recipient list"));

  s.CommonSmtpSettings.Sender = L"me@here";
  // One usable default is enough for entry #4, which reads both lists. Entry #2 reads its own list
  // alone and still fails.
  s.CommonSmtpSettings.DefaultRecipients = {L"", L"admin@here"};
  EXPECT_THAT(ErrorsOf(s),
              ElementsAre("Incorrect settings, SmtpNotifies setting #2 has empty recipient list"));

  // The queue folder is the one setting checked while SMTP is off, so its error stands alone
  // although entry #2 is still bad.
  s.CommonSmtpSettings.InternalMailerSettings.SmtpQueueFolder = L"/no/such/queue";
  s.EnableSmtp = false;
  EXPECT_THAT(ErrorsOf(s), ElementsAre("Incorrect Settings, property SmtpQueueFolder has invalid "
                                       "path '/no/such/queue'"));
}

// Settings structures refuse such numbers themselves; the thrower is what a
// check raises should one get through.
TEST(ProductValidators, UnknownEnumValueError) {
  // The thrower takes a long long, so the sign of -4 survives into the text.
  for (int bad : {0, -4}) {
    try {
      Details::ThrowUnknwonEnumValue("UseRecipientList", bad);
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Property UseRecipientList has unknown enum value: " + std::to_string(bad));
    }
  }
}

TEST(ProductValidators, ProductFoldersAndTheBaseFoldersInsideTheUpdateFolder) {
  TempFolder tmp;
  ASSERT_EQ(::mkdir((tmp / "avbases").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((tmp / "avbases-backup").c_str(), 0700), 0);
  // The two base folder names keep their defaults, which the messages below show to be avbases and
  // avbases-backup, the folders created above.
  ConfiguratorIface::Settings::ProductSettings s;
  s.UpdateFolder = W(tmp.path());
  s.TempFolder = W(tmp.path());
  s.TraceFolder = W(tmp.path());
  EXPECT_TRUE(ErrorsOf(s).empty());

  // A trailing blank is trimmed for the folder itself, not for the joined names.
  s.UpdateFolder = W(tmp.path() + " ");
  EXPECT_THAT(ErrorsOf(s),
              ElementsAre("Incorrect Settings, property AVBasesFolderName has invalid path '" +
                              tmp.path() + " /avbases'",
                          "Incorrect Settings, property AVBasesBackupFolderName has invalid "
                          "path '" + tmp.path() + " /avbases-backup'"));

  // The empty update folder is reported by the blank test and by the lookup. Joined to it, the
  // default name is looked up as "/avbases" at the root. The blank backup name is reported as
  // empty and then still looked up, as "/ ".
  s.UpdateFolder = L"";
  s.AVBasesBackupFolderName = L" ";
  const auto errors = ErrorsOf(s);
  EXPECT_THAT(errors,
              ElementsAre("Incorrect Settings, property UpdateFolder has invalid empty path",
                          "Incorrect Settings, property UpdateFolder has invalid empty path",
                          "Incorrect Settings, property AVBasesFolderName has invalid path "
                          "'/avbases'",
                          "Incorrect Settings, property AVBasesBackupFolderName has invalid "
                          "empty path",
                          "Incorrect Settings, property AVBasesBackupFolderName has invalid "
                          "path '/ '"));
}

TEST(ProductValidators, UpdateSourcesAndProxyAreAddresses) {
  // The http source and the empty one pass, the https one is refused. Its number is its place in
  // the list counted from one, so the message says #2.
  Loom::Settings::UpdateSettings s;
  using Source = Loom::Settings::UpdateCommonSettings::UpdateCustomSource;
  s.CommonSettings.CustomSources.push_back(std::make_shared<Source>(L"http://a.b"));
  s.CommonSettings.CustomSources.push_back(std::make_shared<Source>(L"https://a.b", false));
  s.CommonSettings.CustomSources.push_back(std::make_shared<Source>(L""));
  s.CommonSettings.ProxyServer = L"proxy:3128";
  EXPECT_THAT(ErrorsOf(s), ElementsAre("Incorrect settings, URL setting has invalid characters "
                                       "(at CommonSettings:CustomSources:Url #2)"));
  // A colon with no port after it is refused, while "proxy:3128" passed above.
  s.CommonSettings.ProxyServer = L"proxy:";
  // The errors are expected in the order in which ValidateUpdater works: folder, sources, proxy.
  s.RetranslateUpdatesSettings.RetranslationFolder = L"/no/such/folder";
  EXPECT_THAT(ErrorsOf(s),
              ElementsAre("Incorrect Settings, property RetranslationFolder has invalid path "
                          "'/no/such/folder'",
                          ::testing::HasSubstr("Url #2"),
                          "Incorrect settings, URL setting has invalid characters (at "
                          "CommonSettings:ProxyServer)"));
}

}  // namespace
}  // namespace Vigil::Validation
