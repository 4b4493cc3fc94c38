/*
 * Turns the parsed options of a command into checked values, and handles the files and paths that
 * they name. The argument classes read the option map in their constructors and raise an
 * application_error on bad input, so a constructed object has passed its checks. SetSettingsArgs
 * combines a task, a file and assignments and probes the file through TryAccess. OutputStream
 * sends output to the console or a file, and its Commit is where write failures are reported. The
 * path functions differ in which current directory they use and whether they resolve dots.
 */
#include "admin_tools/console_plugin/command_args.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>
#include <boost/lexical_cast.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/output_file.h"
#include "common_files/exception.h"
#include "include/vigil/file_utils.h"

namespace po = boost::program_options;
using Loom::SerializeUtil::DataFormat;

namespace {

// The context is a parameter so that the error carries the place of the caller, not of this
// helper.
[[noreturn]] void Raise(const boost::format& message, const application_error::context& where) {
  throw application_error(message.str(), where);
}

}  // namespace

// The extension is looked at first and an explicit file format second, so the explicit one wins:
// "a.xml" with "INI" gives Ini. A name without the .xml ending leaves the format at its initial
// value. Both comparisons ignore case.
FileArgs::FileArgs(const po::variables_map& options) {
  if (options.count("file")) {
    file = options["file"].as<std::string>();
    if (file->empty()) throw application_error("The filename is empty.", APP_ERROR_CONTEXT());
    if (boost::iends_with(*file, ".xml")) format = DataFormat::Xml;
  }
  if (options.count("file-format")) {
    const std::string& text = options["file-format"].as<std::string>();
    if (boost::iequals(text, "XML"))
      format = DataFormat::Xml;
    else if (boost::iequals(text, "INI"))
      format = DataFormat::Ini;
    else
      Raise(boost::format("The file format %1% is unknown.") % text, APP_ERROR_CONTEXT());
  }
}

// The same option text is read as a name when use-name is present and as a number otherwise. A
// missing option counts as empty text, which is an error in both readings.
TaskIdArgs::TaskIdArgs(const char* command, const po::variables_map& options) {
  assert(command && "The task's option must be named");
  const std::string text = options.count(command) ? options[command].as<std::string>() : "";
  if (options.count("use-name")) {
    if (text.empty()) throw application_error("The task name is empty", APP_ERROR_CONTEXT());
    name_ = text;
    return;
  }
  try {
    // The whole text has to be a number in range: "12" passes, while "12x", "1 2" and the empty
    // text raise the error below.
    id_ = boost::lexical_cast<long long>(text);
  } catch (const boost::bad_lexical_cast&) {
    Raise(boost::format("The task ID %1% is not a correct task ID.") % text, APP_ERROR_CONTEXT());
  }
}

GetSettingsArgs::GetSettingsArgs(const char* command, const po::variables_map& options)
    : task(command, options), file(options) {
  if (options.count("get-var")) items = options["get-var"].as<std::vector<std::string>>();
}

// No value means that the line held no assignments, which SetSettingsArgs must tell apart from a
// given list. The items keep the order of the line.
std::optional<ini_properties> SetVarItems(const po::variables_map& options) {
  if (!options.count("set-var")) return std::nullopt;
  ini_properties items;
  for (const auto& item :
       options["set-var"].as<std::vector<std::pair<std::string, std::string>>>())
    items.emplace_back(item);
  return items;
}

// Settings must come from exactly one source, a file or assignments; both together or neither is
// an error.
SetSettingsArgs::SetSettingsArgs(const char* command, const po::variables_map& options)
    : task(command, options), file(options), items(SetVarItems(options)) {
  if (file.file && items)
    throw application_error(
        "Ambiguous options: an attempt was made to set task settings using both a "
        "configuration file and the command line.",
        APP_ERROR_CONTEXT());
  if (!file.file && !items)
    Raise(boost::format("Specify the settings via --%1% or command line variables definition, "
                        "in the format <name>=<value>.") %
              "file",
          APP_ERROR_CONTEXT());
  // Makes an unreadable, missing or non-regular file fail while the arguments are built, before
  // the command uses them.
  if (file.file) TryAccess(*file.file, R_OK, true);
}

// Without a file, or with "-", output goes to std::cout and the file members stay empty; the other
// methods tell the two cases apart by that.
OutputStream::OutputStream(const std::optional<std::string>& file, unsigned mode)
    : target_(&std::cout) {
  if (!file || *file == "-") return;
  path_ = *file;
  try {
    output_ = std::make_unique<CommonFiles::OutputTarget>(path_, static_cast<mode_t>(mode));
  } catch (const CommonFiles::FolderError& e) {
    // A kind of node that is not to be written says so; a failure of the
    // system is the command's usual line.
    if (e.Refused()) throw output_refused(e.Description(), APP_ERROR_CONTEXT());
    Raise(boost::format("Couldn't open for write the file %1%.") % path_, APP_ERROR_CONTEXT());
  }
  // The stream writes through the buffer, which writes to the descriptor owned by output_. Each
  // layer needs the one below it to stay alive.
  buffer_ = std::make_unique<DescriptorBuffer>(output_->fd());
  file_ = std::make_unique<std::ostream>(buffer_.get());
  target_ = file_.get();
}

// Asks about the descriptor in use, so a file argument that names a terminal device also counts.
// After Discard the answer is about standard output.
bool OutputStream::OnTerminal() const {
  return ::isatty(output_ ? output_->fd() : STDOUT_FILENO) == 1;
}

// Call this after the last write: the destructor only discards and reports no failure. Whether it
// succeeds or fails on a file, the object points to std::cout afterwards.
void OutputStream::Commit() {
  if (!file_) {
    target_->flush();
    if (target_->fail()) {
      // The exception reports it; a stream still failed would have the
      // program report it a second time.
      target_->clear();
      throw application_error("Couldn't write to the standard output.", APP_ERROR_CONTEXT());
    }
    return;
  }
  file_->flush();
  const bool written = !file_->fail();
  try {
    // Thrown only to reach the handler below, so that a failed flush and a failed commit share one
    // cleanup path.
    if (!written) CF_THROW(CommonFiles::Exception, "write failed");
    output_->Commit();
  } catch (const CommonFiles::Exception& e) {
    const auto* refusal = dynamic_cast<const CommonFiles::FolderError*>(&e);
    // Must be worked out before Discard, which resets output_. It selects the wording: a failed
    // flush or a target written in place is a write error, any other failure an open error.
    const bool write_failed = !written || output_->InPlace();
    Discard();
    if (refusal && refusal->Refused())
      throw output_refused(refusal->Description(), APP_ERROR_CONTEXT());
    Raise(boost::format(write_failed ? "Couldn't write the file %1%."
                                     : "Couldn't open for write the file %1%.") %
              path_,
          APP_ERROR_CONTEXT());
  }
  Discard();
}

// Releases the layers from the top down, so that none outlives what it refers to. A repeated call
// finds empty pointers and does nothing.
void OutputStream::Discard() {
  target_ = &std::cout;
  file_.reset();
  buffer_.reset();
  output_.reset();
}

OutputStream::~OutputStream() { Discard(); }

PathNormalizer& PathNormalizer::Cwd(const std::string& directory) {
  std::string trimmed = boost::trim_copy(directory);
  if (!boost::starts_with(trimmed, "/"))
    throw PathException("Invalid current directory - must be absolute path");
  cwd_ = std::move(trimmed);
  return *this;
}

// An absolute path is only trimmed, so its dots stay. A relative one is joined to the directory
// set by Cwd and resolved by text alone, without following links: "/home/u" with "../x/./y" gives
// "/home/x/y".
std::string PathNormalizer::Normalize(const std::string& path) const {
  const std::string trimmed = boost::trim_copy(path);
  if (boost::starts_with(trimmed, "/")) return trimmed;
  if (cwd_.empty()) throw PathException("Couldn't derive absolute path without current directory");
  std::vector<std::string> names;
  const std::string combined = cwd_ + "/" + trimmed;
  std::size_t begin = 0;
  // The last element has no slash after it; end then becomes the size and begin passes it, which
  // ends the loop.
  while (begin <= combined.size()) {
    std::size_t end = combined.find('/', begin);
    if (end == std::string::npos) end = combined.size();
    const std::string element = combined.substr(begin, end - begin);
    if (element == "..") {
      // At the root there is nothing left to remove, so a surplus ".." stays at the root.
      if (!names.empty()) names.pop_back();
    } else if (!element.empty() && element != ".") {
      names.push_back(element);
    }
    begin = end + 1;
  }
  std::string result;
  for (const auto& name : names) result += "/" + name;
  return result.empty() ? "/" : result;
}

std::string CurrentDirectory() {
  std::vector<char> buffer(4096);
  // ERANGE means that the buffer is too small, so it is doubled (4096, 8192 and so on) and the
  // call repeated; any other error is final.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE)
      Raise(boost::format("Couldn't get the current directory: %1%.") %
                CommonFiles::Util::GetErrnoMsg(errno),
            APP_ERROR_CONTEXT());
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string GetFullPath(const std::string& path) {
  if (boost::starts_with(path, "/")) return path;
  // Taken once, at the first relative path, and kept: a later change of directory does not affect
  // the results. Dots are not resolved, so "../a" from "/work" gives "/work/../a".
  static const std::string initial = std::filesystem::current_path().string();
  return initial == "/" ? "/" + path : initial + "/" + path;
}

namespace {

// The check of TryAccess over a stat and an access function.
template <class StatRecord, class StatFn, class AccessFn>
void CheckAccess(const std::string& path, int mode, bool regular_file, StatFn stat_fn,
                 AccessFn access_fn) {
  StatRecord info;
  // A failed stat is not reported here; the access check that follows then supplies the error.
  // When stat works, the wrong kind of node is reported before missing rights.
  if (stat_fn(path, &info) == 0) {
    if (regular_file && !S_ISREG(info.st_mode))
      Raise(boost::format("'%1%' is not a regular file.") % path, APP_ERROR_CONTEXT());
    if (!regular_file && !S_ISDIR(info.st_mode))
      Raise(boost::format("'%1%' is not a directory.") % path, APP_ERROR_CONTEXT());
  }
  if (access_fn(path, mode) != 0) {
    // Saved at once, because building the message may change errno.
    const int error = errno;
    Raise(boost::format("Couldn't access '%1%': %2%.") % path %
              CommonFiles::Util::GetErrnoMsg(error),
          APP_ERROR_CONTEXT());
  }
}

}  // namespace

// Returns true or raises, never false. The rights are those of the effective user, which eaccess
// checks where access would take the real one.
bool TryAccess(const std::string& path, int mode, bool regular_file) {
  CheckAccess<struct stat64>(
      path, mode, regular_file,
      [](const std::string& p, struct stat64* info) { return ::stat64(p.c_str(), info); },
      [](const std::string& p, int m) { return ::eaccess(p.c_str(), m); });
  return true;
}

// Runs the same check over the Vigil functions; CheckAccess takes 0 from them as success and reads
// the cause of an access failure from errno.
void TryAccessLong(const std::string& path, int mode, bool regular_file) {
  CheckAccess<struct stat>(path, mode, regular_file, &Vigil::FileUtils::Stat,
                           &Vigil::FileUtils::Access);
}
