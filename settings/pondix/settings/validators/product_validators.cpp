/*
 * Checks settings structures and records what is wrong as error objects in a ValidationContext, so
 * one pass can report several problems. The macros at the end tie a settings type to its check by
 * specializing Validator<T>::Validate, which passes on the validator's own context_. Folder checks
 * end in TrustedStat, which walks a path one component at a time and returns 0 or an errno value;
 * FoundByPathCheck turns that value into the detail of an InvalidPath error. An unknown recipient
 * list type is the exception: it throws instead of being recorded.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <stdexcept>

#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

#include "common_files/conv.h"
#include "common_files/exception.h"
#include "configurator_iface/src/notifier_settings.h"
#include "configurator_iface/src/product_settings.h"
#include "configurator_iface/src/snmp_settings.h"
#include "configurator_iface/src/storage_settings.h"
#include "Loom/settings/update_settings.h"
#include "settings/pondix/settings/url_validation.h"
#include "settings/pondix/settings/validators/validator.h"

namespace Vigil {
namespace Validation {
namespace Details {
namespace {

std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

// Recording an error does not stop the caller. Checks run on after this call, so one bad value can
// collect several errors, and a check that must stop has to return by itself.
template <class E, class... Args>
void Error(ValidationContext& c, Args&&... args) {
  c.AddError(std::make_shared<E>(std::forward<Args>(args)...));
}

// Links resolved on the way before the path counts as a loop.
constexpr int kMaxLinks = 40;

// Splits on '/' and drops empty pieces, so "/a//b/" gives a and b. With front set, the pieces go
// ahead of those still waiting, in their own order, which lets a link target be walked before the
// rest of the path.
void SplitInto(const std::string& path, std::deque<std::string>& parts, bool front) {
  std::deque<std::string> found;
  std::size_t at = 0;
  // When no slash is left, slash becomes path.size() and `at` lands one past it, which ends the
  // loop. An empty path makes one pass and adds nothing.
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    if (slash > at) found.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (front)
    parts.insert(parts.begin(), found.begin(), found.end());
  else
    parts.insert(parts.end(), found.begin(), found.end());
}

// The existence check of a settings path: an error, saying what was found
// when something was, unless the path passes.
void CheckExisting(const std::string& path, const char* property, ValidationContext& c) {
  struct stat st;
  if (const int error = TrustedStat(path, st))
    Error<InvalidPath>(c, property, path, FoundByPathCheck(error));
}

// The folder check of one settings folder: fails when the folder is missing.
void ValidateFolder(const std::wstring& folder, const char* property, ValidationContext& c) {
  // An empty folder fails as well, since TrustedStat answers ENOENT for an empty path.
  const std::string path = Narrow(folder);
  CheckExisting(path, property, c);
}

// The folder check of an optional folder: an empty one passes.
void ValidateOptionalFolder(const std::wstring& folder, const char* property,
                            ValidationContext& c) {
  // The text is not trimmed, so a folder made of blanks counts as given and is looked up.
  const std::string path = Narrow(folder);
  if (!path.empty()) CheckExisting(path, property, c);
}

// Chooses the lists that count for one entry: its own, the common defaults, or both, where one
// usable list is enough. The index counts from zero; the error text shows it from one.
void ValidateSmtpNotifier(const struct Vigil::Settings::NotifierSettings::CommonSmtpSettings& common,
                          const Vigil::Settings::NotifierSettings::NotifySmtpSettings& entry,
                          unsigned index, ValidationContext& c) {
  using List = Vigil::Settings::Notifier::RecipientListType;
  const int kind = static_cast<List::Type>(entry.UseRecipientList);
  bool empty;
  switch (kind) {
    case List::Local: empty = EmtpyRecipients(entry.Recipients); break;
    case List::Global: empty = EmtpyRecipients(common.DefaultRecipients); break;
    case List::Both:
      empty = EmtpyRecipients(entry.Recipients) && EmtpyRecipients(common.DefaultRecipients);
      break;
    // This call does not return, so `empty` has a value whenever the test below is reached.
    default: ThrowUnknwonEnumValue("UseRecipientList", kind);
  }
  if (empty) Error<InvalidNotifierRecipients>(c, index);
}

}  // namespace

// Resolves the path by itself instead of leaving links to the system, so that the owner of a link
// can be tested before it is followed. Links of root or of the effective user are followed, others
// end in ELOOP. Read st only after a return of 0.
int TrustedStat(const std::string& path, struct stat& st) {
  if (path.empty()) return ENOENT;
  const uid_t me = ::geteuid();
  // `rest` holds the components still to walk, `done` the part already resolved. For "/var/log"
  // the first lookup is "/var"; for "var/log" it is "./var".
  std::deque<std::string> rest;
  SplitInto(path, rest, false);
  // `done` never holds a symbolic link, so ".." after it is its real parent.
  std::string done = path[0] == '/' ? "" : ".";
  int links = 0;
  while (!rest.empty()) {
    std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == ".") continue;
    std::string next = done + "/" + part;
    struct stat link_st;
    // lstat describes the link itself, where stat would already have followed it. A missing
    // component ends the walk here, so "missing/.." fails although the text seems to cancel out.
    if (::lstat(next.c_str(), &link_st) != 0) return errno;
    if (!S_ISLNK(link_st.st_mode)) {
      done = std::move(next);
      continue;
    }
    // The 41st link gives ELOOP, which also ends a link that points to itself.
    if ((link_st.st_uid != 0 && link_st.st_uid != me) || ++links > kMaxLinks) return ELOOP;
    // readlink cuts a long target without an error and adds no terminator. The extra byte makes
    // that visible: a result that fills the buffer means the target is longer than lstat reported.
    std::string target(static_cast<std::size_t>(link_st.st_size) + 1, '\0');
    const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= target.size()) return ELOOP;  // changed meanwhile
    target.resize(static_cast<std::size_t>(n));
    if (target.empty()) return ENOENT;
    // An absolute target restarts at the root. A relative one goes on from the folder that holds
    // the link, which `done` still names because the link was not appended to it.
    if (target[0] == '/') done.clear();
    SplitInto(target, rest, true);
  }
  // An empty `done` stands for the root, as after the path "/" or a link to it.
  if (::stat(done.empty() ? "/" : done.c_str(), &st) != 0) return errno;
  return 0;
}

// For 0 and ENOENT the text is empty and the error shows just the path. ELOOP gets its own wording
// because TrustedStat also uses it for a link with a foreign owner, which the system's text would
// not explain.
std::string FoundByPathCheck(int error) {
  if (error == 0 || error == ENOENT) return std::string();
  if (error == ELOOP) return "a symbolic link on the way is not followed";
  return CommonFiles::Util::GetErrnoMsg(error);
}

bool CheckPathExists(const std::string& path) {
  struct stat st;
  return TrustedStat(path, st) == 0;
}

void ThrowUnknwonEnumValue(const char* property, long long value) {
  throw std::runtime_error(
      (boost::format("Property %1% has unknown enum value: %2%") % property % value).str());
}

// A known transport prefix at the front does not count against the limit. With a limit of 256,
// "udp:" plus 256 characters passes, as 260 <= 256 + 4, and one more fails. The comparison
// respects case, so "UDP:" earns no extra length.
bool CheckMasterAgentAddress(const std::string& address, unsigned limit) {
  std::size_t prefix = 0;
  for (const char* transport : kSnmpTransports) {
    const std::string t(transport);
    if (address.compare(0, t.size(), t) == 0) {
      prefix = t.size();
      break;
    }
  }
  return address.size() <= limit + prefix;
}

void ValidateSnmp(const Vigil::Settings::SnmpSettings& s, ValidationContext& c) {
  if (!CheckMasterAgentAddress(s.MasterAgentXAddress, kSnmpAddressLimit))
    Error<StringTooLong>(c, s.MasterAgentXAddress, kSnmpAddressLimit);
}

void ValidateStatistics(const Vigil::Settings::StatisticsSettings& s, ValidationContext& c) {
  ValidateFolder(s.StatisticsFolder, "StatisticsFolder", c);
}

void ValidateQuarantine(const Vigil::Settings::QuarantineSettings& s, ValidationContext& c) {
  ValidateFolder(s.QuarantineFolder, "QuarantineFolder", c);
}

void ValidateEventManager(const Loom::Settings::EventManagerSettings& s, ValidationContext& c) {
  ValidateFolder(s.SubscriptionFolder, "SubscriptionFolder", c);
}

// Cuts the last component in place, after trimming blanks and trailing slashes. "/var/log/x/"
// becomes "/var/log"; "x" and "/" have no parent here, so the path ends up empty and the answer is
// false.
bool GetParent(std::string& path) {
  boost::algorithm::trim(path);
  if (path.empty()) return false;
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  // Keeping the slash lets "/x" become "/" rather than an empty text; the loop below then stops at
  // one character to preserve that root.
  path.resize(slash == std::string::npos ? 0 : slash + 1);
  if (path.empty()) return false;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return true;
}

// When the folder cannot be read, its parent is tried, so a folder yet to be created passes. In
// that case st describes the parent. The result tells whether st was filled, and stays true when a
// non-directory was reported.
bool CheckEventStorageFolderPath(const std::string& path, struct stat& st, ValidationContext& c) {
  std::string copy = path;
  while (copy.size() >= 2 && copy.back() == '/') copy.pop_back();
  int failed = TrustedStat(copy, st);
  if (failed != 0) {
    // The answer can be ignored: without a parent, copy is empty and the next lookup fails with
    // ENOENT.
    GetParent(copy);
    failed = TrustedStat(copy, st);
  }
  if (failed != 0)
    Error<InvalidPath>(c, "EventStorageFolder", path, FoundByPathCheck(failed));
  else if (!S_ISDIR(st.st_mode))
    Error<InvalidPath>(c, "EventStorageFolder", path, "not a directory");
  return failed == 0;
}

// The tests on the folder do not exclude each other. An empty one gets three errors: empty, not
// absolute, and not found.
void ValidateEventStorage(const Vigil::Settings::EventStorageSettings& s, ValidationContext& c) {
  const std::string e = boost::algorithm::trim_copy(Narrow(s.EventStorageFolder));
  if (e.empty()) Error<InvalidPath>(c, "EventStorageFolder", "");
  if (e.empty() || e[0] != '/') Error<InvalidPath>(c, "EventStorageFolder", e);
  struct stat se;
  const bool se_read = CheckEventStorageFolderPath(e, se, c);

  // The move folder matters for the Move method alone; whatever it holds is ignored otherwise.
  if (static_cast<int>(s.RotateMethod) != Vigil::Settings::EventStorage::RotateMethod::Move) return;
  if (s.RotateMoveFolder.empty()) Error<InvalidPath>(c, "RotateMoveFolder", "");
  const std::string m = boost::algorithm::trim_copy(Narrow(s.RotateMoveFolder));
  if (m.empty()) Error<InvalidPath>(c, "RotateMoveFolder", "");
  if (m.empty() || m[0] != '/') Error<InvalidPath>(c, "RotateMoveFolder", m);
  struct stat sm;
  // There is no fallback to the parent here, so the move folder itself has to exist.
  if (const int error = TrustedStat(m, sm)) {
    Error<InvalidPath>(c, "RotateMoveFolder", m, FoundByPathCheck(error));
    return;
  }
  // se holds usable data just when se_read is true. Its device may be that of the parent if the
  // storage folder does not exist yet.
  if (se_read && se.st_dev != sm.st_dev) Error<InvalidRotateMoveFolder>(c);
}

// Blank entries count as absent: {" "} is empty, {"", "admin@here"} is not.
bool EmtpyRecipients(const std::vector<std::wstring>& recipients) {
  for (const std::wstring& r : recipients)
    if (!boost::algorithm::trim_copy(r).empty()) return false;
  return true;
}

// The queue folder is checked even with SMTP switched off; sender and recipients are not.
void ValidateNotifier(const Vigil::Settings::NotifierSettings& s, ValidationContext& c) {
  ValidateOptionalFolder(s.CommonSmtpSettings.InternalMailerSettings.SmtpQueueFolder,
                         "SmtpQueueFolder", c);
  if (!s.EnableSmtp) return;
  if (boost::algorithm::trim_copy(s.CommonSmtpSettings.Sender).empty())
    Error<InvalidNotifierSender>(c);
  unsigned index = 0;
  for (const auto& entry : s.SmtpNotifies) {
    if (entry && entry->Enable) ValidateSmtpNotifier(s.CommonSmtpSettings, *entry, index, c);
    // Null and disabled entries are counted too, so the number in an error matches the position in
    // SmtpNotifies.
    ++index;
  }
}

// A blank path is reported twice, here and by the lookup, which fails on the empty text.
void ValidateProductPath(const std::wstring& path, const char* property, ValidationContext& c) {
  const std::wstring trimmed = boost::algorithm::trim_copy(path);
  if (trimmed.empty()) Error<InvalidPath>(c, property, "");
  CheckExisting(Narrow(trimmed), property, c);
}

// The base is joined untrimmed, so "/u " and "avbases" give "/u /avbases". An empty base moves the
// lookup to the root, as in "/avbases".
void ValidateRelativeProductPath(const std::wstring& base, const std::wstring& name,
                                 const char* property, ValidationContext& c) {
  if (boost::algorithm::trim_copy(name).empty()) Error<InvalidPath>(c, property, "");
  CheckExisting(Narrow(base + L"/" + name), property, c);
}

void ValidateProduct(const ConfiguratorIface::Settings::ProductSettings& s,
                     ValidationContext& c) {
  ValidateProductPath(s.UpdateFolder, "UpdateFolder", c);
  ValidateRelativeProductPath(s.UpdateFolder, s.AVBasesFolderName, "AVBasesFolderName", c);
  ValidateRelativeProductPath(s.UpdateFolder, s.AVBasesBackupFolderName,
                              "AVBasesBackupFolderName", c);
  ValidateProductPath(s.TempFolder, "TempFolder", c);
  ValidateProductPath(s.TraceFolder, "TraceFolder", c);
}

void ValidateUpdater(const Loom::Settings::UpdateSettings& s, ValidationContext& c) {
  ValidateOptionalFolder(s.RetranslateUpdatesSettings.RetranslationFolder, "RetranslationFolder",
                         c);
  unsigned n = 0;
  for (const auto& source : s.CommonSettings.CustomSources) {
    // Counting from one and before the null test keeps the number equal to the position in the
    // list.
    ++n;
    if (source && !ValidateUrl(source->Url.GetValue()))
      Error<InvalidUrlSetting>(c, "CommonSettings:CustomSources:Url #" + std::to_string(n));
  }
  if (!ValidateUrl(s.CommonSettings.ProxyServer))
    Error<InvalidUrlSetting>(c, "CommonSettings:ProxyServer");
}

}  // namespace Details

// Both macros define a full specialization of Validate; the second ignores its value and so adds
// no errors.
#define VIGIL_VALIDATOR(Type, Check) \
  template <>                        \
  void Validator<Type>::Validate(const Type& value) { Check(value, context_); }
#define VIGIL_NOTHING_TO_CHECK(Type) \
  template <>                        \
  void Validator<Type>::Validate(const Type&) {}

VIGIL_NOTHING_TO_CHECK(Vigil::Settings::RollbackSettings)
VIGIL_NOTHING_TO_CHECK(Vigil::Settings::QSSettings)
VIGIL_NOTHING_TO_CHECK(ConfiguratorIface::Settings::AVSSettings)
VIGIL_VALIDATOR(Vigil::Settings::SnmpSettings, Details::ValidateSnmp)
VIGIL_VALIDATOR(Vigil::Settings::StatisticsSettings, Details::ValidateStatistics)
VIGIL_VALIDATOR(Vigil::Settings::QuarantineSettings, Details::ValidateQuarantine)
VIGIL_VALIDATOR(Loom::Settings::EventManagerSettings, Details::ValidateEventManager)
VIGIL_VALIDATOR(Vigil::Settings::EventStorageSettings, Details::ValidateEventStorage)
VIGIL_VALIDATOR(Vigil::Settings::NotifierSettings, Details::ValidateNotifier)
VIGIL_VALIDATOR(Loom::Settings::UpdateSettings, Details::ValidateUpdater)
VIGIL_VALIDATOR(ConfiguratorIface::Settings::ProductSettings, Details::ValidateProduct)

#undef VIGIL_VALIDATOR
#undef VIGIL_NOTHING_TO_CHECK

}  // namespace Validation
}  // namespace Vigil
