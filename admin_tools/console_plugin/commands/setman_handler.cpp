/*
 * Carries out the console commands that show, change, export and import settings and that create,
 * delete and list tasks. A handler checks its options, connects to the service, does its work and
 * returns the exit status, while other failures leave as exceptions. Commands on an existing task
 * find it with FindTask first; for its settings, ForTaskClass then picks the structure that fits
 * the task's class, so one generic body serves the whole class list. Settings being shown pass
 * through WriteSettings to an output that is committed last; settings being changed pass through
 * ReadSettings and are sent last, so an exception on the way sends nothing.
 */
#include "admin_tools/console_plugin/commands/setman_handler.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/exception_mappers.h"
#include "admin_tools/console_plugin/file_serialize_utils.h"
#include "admin_tools/console_plugin/transp_utils.h"
#include "bl_iface/bl_error.h"
#include "bl_iface/control_types.h"
#include "bl_iface/task_class.h"
#include "common_files/control_escape.h"
#include "common_files/conv.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/ini_reader.h"
#include "settings/pondix/settings/validators/change_validator.h"

namespace po = boost::program_options;
using BLIface::Proxy::SettingsManagerSync;
using BLIface::Proxy::TaskP;
using Loom::SerializeUtil::DataFormat;

namespace {

// Settings output may hold a proxy password: only its owner reads it.
constexpr unsigned kSettingsFileMode = 0600;

// Every call builds a new proxy over a new client; the caller owns it and keeps it for the length
// of one command.
std::unique_ptr<SettingsManagerSync> ConnectSettings() {
  return std::make_unique<SettingsManagerSync>(BLIface::Proxy::CreateBLSyncClient(get_bl_transport()));
}

// The per-class operations of the settings manager, for the class `Number`.
template <int Number>
struct ClassOps;
// Name is pasted into the method names, so an entry called Foo would bind Get and Set to
// GetFooTaskSettings and SetFooTaskSettings. The generic code can then call Ops::Get without
// knowing the class.
#define HALVGARD_CLASS_OPS(Name, Number, S)                                               \
  template <>                                                                            \
  struct ClassOps<Number> {                                                              \
    using Settings = S;                                                                  \
    static void Get(SettingsManagerSync& m, const TaskP& t, S& s) {                      \
      m.Get##Name##TaskSettings(t, s);                                                   \
    }                                                                                    \
    static void Set(SettingsManagerSync& m, const TaskP& t, const S& s) {                \
      m.Set##Name##TaskSettings(t, s);                                                   \
    }                                                                                    \
  };
// The same list produces the switch in ForTaskClass, so a class added to it gets its operations
// and its case together.
BLIFACE_TASK_CLASSES(HALVGARD_CLASS_OPS)
#undef HALVGARD_CLASS_OPS

// Runs `step` with the ClassOps of the task's class.
template <class Step>
int ForTaskClass(const BLIface::Proxy::ITask& task, Step&& step) {
  // The class is known only at run time, while the settings type must be fixed at compile time;
  // the switch bridges the two. `step` is therefore compiled once for each class in the list and
  // must return something convertible to int for all of them.
  const int task_class = task.GetTaskClass();
  switch (task_class) {
#define HALVGARD_CLASS_CASE(Name, Number, S) \
  case Number:                               \
    return step(ClassOps<Number>{});
    // Each case returns, so the throw below is reached only by a class number that the list lacks.
    // The object passed to `step` is empty and serves only to carry its type.
    BLIFACE_TASK_CLASSES(HALVGARD_CLASS_CASE)
#undef HALVGARD_CLASS_CASE
  }
  throw application_error((boost::format("The task class %1% is unknown.") % task_class).str(),
                          APP_ERROR_CONTEXT());
}

// E cannot be deduced from a lambda, so callers name it. Adding at the front means that the
// catcher added last is tried first.
template <class E>
void AddCatcher(CatcherList& catchers, std::function<const application_error(const E&)> mapper) {
  catchers.push_front(exc::create<application_error, E>(std::move(mapper)));
}

}  // namespace

void AddReadingCatchers(CatcherList& catchers, const FileArgs& file) {
  namespace fs = fabric::Serialization;
  // Without a file the mappers get the exception alone, as there is no file name to put in the
  // message.
  if (!file.file) {
    AddCatcher<fs::ParseError>(catchers, [](const fs::ParseError& e) {
      return GeneralIniParseErrorMapper(e);
    });
    // Added after the ParseError catcher so that it lands in front of it; the other way round, the
    // general catcher would take a missing section too.
    AddCatcher<fs::IniFile::IniSectionMissing>(
        catchers, [](const fs::IniFile::IniSectionMissing& e) { return IniSectionMissingErrorMapper(e); });
    return;
  }
  // The lambdas below capture this copy by value, because they stay in the catcher list after this
  // function has returned and must not refer to its locals or to `file`.
  const std::string name = *file.file;
  if (file.format == DataFormat::Xml) {
    AddCatcher<fs::InvalidDataError>(catchers, [name](const fs::InvalidDataError& e) {
      return InvalidXmlFileErrorMapper(e, name);
    });
    return;
  }
  AddCatcher<fs::ParseError>(catchers, [name](const fs::ParseError& e) {
    return InvalidIniFileErrorMapper(e, name);
  });
  AddCatcher<fs::IniFile::IniSectionMissing>(
      catchers, [name](const fs::IniFile::IniSectionMissing& e) {
        return IniSectionMissingErrorMapper(e, name);
      });
}

namespace {

// Writes the whole structure, or the values named, on `out`. A file gets
// the settings' bytes, which read back as they were; a terminal shows them
// to a person, with the control characters of their values escaped.
template <class S>
void WriteSettings(const S& settings, const FileArgs& file,
                   const std::optional<std::vector<std::string>>& items, OutputStream& out) {
  // Collects the text meant for a terminal, since escaping works on the finished string and not on
  // the pieces as they are written.
  std::ostringstream shown;
  std::ostream& to = out.OnTerminal() ? shown : static_cast<std::ostream&>(out);
  // Named values are written without regard to file.format; the format matters only for the whole
  // structure.
  if (items)
    select_from_structure(settings, *items, to);
  else
    write_structure(settings, file.format, to, true);
  // True only when the terminal branch was chosen above. Line breaks are kept so that the layout
  // survives, while a value holding the escape character is shown with the four characters \x1b in
  // its place.
  if (&to == &shown) {
    std::ostream& terminal = out;
    terminal << CommonFiles::ControlsEscapedButLines(shown.str());
    terminal.flush();
  }
}

// The settings from the file (over `settings` as they are) or the items
// applied to `settings`: 0, or 3 after warnings.
template <class S>
int ReadSettings(S& settings, const FileArgs& file, const std::optional<ini_properties>& items) {
  // The file takes precedence. Without one, `items` must hold a value, as it is dereferenced
  // unchecked; for the product settings the Args constructor ensures this by throwing when both
  // are absent.
  if (file.file) return read_structure(*file.file, settings, file.format);
  return modify_structure(settings, *items);
}

// Blanks go from both ends only; those inside the text stay.
std::string Trimmed(const std::wstring& text) {
  return boost::algorithm::trim_copy(CommonFiles::conv::ConvertWString()(text));
}

}  // namespace

TaskP FindTask(SettingsManagerSync& settings, const TaskIdArgs& args) {
  if (args.UseTaskName()) {
    // An empty result is reported here and still returned, so callers need only test the pointer
    // and exit with 2.
    TaskP task = get_task_by_name(settings, args.Name());
    if (!task)
      std::cerr << boost::format("Error: the task name %1% is incorrect.") % CommonFiles::ControlsEscaped(args.Name())
                << std::endl;
    return task;
  }
  try {
    return settings.GetTask(BLIface::Task::TaskID(args.Id()));
  } catch (const BLIface::Error& e) {
    // Only an identifier the service does not know becomes the message below. A bare throw passes
    // any other error on unchanged, so that it is not mistaken for a wrong ID.
    if (e.Reason() != BLIface::ErrorReason::InvalidTaskId) throw;
  }
  std::cerr << boost::format("Error: the task ID %1% is incorrect.") % args.Id() << std::endl;
  return nullptr;
}

std::ostream& write_task_record(std::ostream& out, BLIface::Proxy::ITask& task) {
  // Trimming has to come before escaping: a name of space, tab, space is trimmed to nothing and
  // shown as <noname>, whereas escaping first would turn the tab into visible text that trimming
  // leaves alone.
  const std::string name = CommonFiles::ControlsEscaped(Trimmed(task.GetTaskName()));
  out << "Name: " << (name.empty() ? "<noname>" : name) << "\n";
  out << "\tId: " << task.GetPersistentTaskId().Id() << "\n";
  const BLIface::Task::TaskID runtime = task.GetRuntimeTaskId();
  if (!runtime.IsNull()) out << "\tRuntime ID: " << runtime.Id() << "\n";
  // Each name is looked up before its line starts: a failure leaves whole lines.
  const char* task_class = BLIface::Task::TaskClass::GetTypeName(task.GetTaskClass());
  out << "\tClass: " << task_class << "\n";
  const char* state = Loom::Settings::TaskState::GetTypeName(task.GetCurrentTaskState());
  out << "\tState: " << state << "\n";
  return out;
}

// ---- get-settings, set-settings ----

int GetSettingsHandler::doExecute() {
  // Must be set before GetSettingsImpl runs, which reads the file and item choices from args_.
  args_ = std::make_shared<GetSettingsArgs>(GetName(), GetOptions());
  const auto settings = ConnectSettings();
  const TaskP task = FindTask(*settings, args_->task);
  // Leaves before GetSettingsImpl opens the output, so an unknown task creates no file.
  if (!task) return 2;
  GetSettingsImpl(*settings, task);
  return 0;
}

void GetSettingsHandler::GetSettingsImpl(SettingsManagerSync& settings, const TaskP& task) {
  ForTaskClass(*task, [&](auto ops) {
    using Ops = decltype(ops);
    // The mode restricts a new file to its owner. If Get or WriteSettings throws, Commit below is
    // not reached and no output file is left behind.
    OutputStream out(args_->file.file, kSettingsFileMode);
    typename Ops::Settings values;
    Ops::Get(settings, task, values);
    WriteSettings(values, args_->file, args_->items, out);
    out.Commit();
    // Only satisfies ForTaskClass, which needs an int; the caller ignores the value.
    return 0;
  });
}

int SetSettingsHandler::doExecute() {
  args_ = std::make_shared<SetSettingsArgs>(GetName(), GetOptions());
  // Installed before anything is read, so that a parse error raised in SetSettingsImpl is reported
  // with the file's name.
  AddReadingCatchers(ExMon(), args_->file);
  const auto settings = ConnectSettings();
  const TaskP task = FindTask(*settings, args_->task);
  if (!task) return 2;
  return SetSettingsImpl(*settings, task);
}

int SetSettingsHandler::SetSettingsImpl(SettingsManagerSync& settings, const TaskP& task) {
  return ForTaskClass(*task, [&](auto ops) {
    using Ops = decltype(ops);
    typename Ops::Settings values;
    // A file replaces the settings whole; items change the current ones.
    if (!args_->file.file) Ops::Get(settings, task, values);
    // A reading error throws here and skips Set. Warnings do not: the result is then 3, the
    // settings are still sent, and the 3 becomes the exit status.
    const int result = ReadSettings(values, args_->file, args_->items);
    Ops::Set(settings, task, values);
    return result;
  });
}

// ---- product settings ----

GetProductSettingsHandler::Args::Args(const po::variables_map& options) : file(options) {
  // Stays unset without the option, which makes WriteSettings write the whole structure.
  if (options.count("get-var")) items = options["get-var"].as<std::vector<std::string>>();
}

int GetProductSettingsHandler::doExecute() {
  args_ = std::make_shared<Args>(GetOptions());
  OutputStream out(args_->file.file, kSettingsFileMode);
  const auto settings = ConnectSettings();
  ConfiguratorIface::Settings::ProductSettings values;
  settings->GetProductSettings(values);
  WriteSettings(values, args_->file, args_->items, out);
  out.Commit();
  return 0;
}

SetProductSettingsHandler::Args::Args(const po::variables_map& options)
    : file(options), items(SetVarItems(options)) {
  // Together with the next check this lets exactly one source through: both are refused here,
  // neither is refused below.
  if (file.file && items)
    throw application_error(
        "Ambiguous options: an attempt was made to change the task settings using both a "
        "configuration file and the command line.",
        APP_ERROR_CONTEXT());
  if (!file.file && !items)
    throw application_error(
        (boost::format("Specify the settings via --%1% or via the command line options, in the "
                       "format <name>=<value>.") %
         "file")
            .str(),
        APP_ERROR_CONTEXT());
  // No items means there is a file, after the two checks above, so the dereference is valid. An
  // unreadable file is refused before the service is contacted.
  if (!items) TryAccess(*file.file, R_OK, true);
}

int SetProductSettingsHandler::doExecute() {
  args_ = std::make_shared<Args>(GetOptions());
  AddReadingCatchers(ExMon(), args_->file);
  const auto settings = ConnectSettings();
  ConfiguratorIface::Settings::ProductSettings current;
  // Fetched even when a file is given, because ValidateChange needs the present settings to
  // compare with the new ones.
  settings->GetProductSettings(current);
  // A file is read over the defaults, items change the current settings.
  ConfiguratorIface::Settings::ProductSettings changed;
  if (!args_->file.file) changed = current;
  const int result = ReadSettings(changed, args_->file, args_->items);
  // Throws when the change is not allowed, for example on a read-only property, and so must stay
  // ahead of SetProductSettings.
  Vigil::Validation::ValidateChange(current, changed);
  settings->SetProductSettings(changed);
  return result;
}

// ---- export-settings, import-settings ----

namespace {

// The file arguments with the name made absolute; `missing` names the
// message for no name at all.
std::shared_ptr<FileArgs> AbsoluteFileArgs(const po::variables_map& options, const char* missing) {
  // `missing` is a format string whose %1% is filled with the option name "file".
  auto args = std::make_shared<FileArgs>(options);
  if (!args->file)
    throw application_error((boost::format(missing) % "file").str(), APP_ERROR_CONTEXT());
  try {
    // The name is resolved here because the service need not share this process's working
    // directory. With /home/u as the current folder, "sub/../out.xml" becomes "/home/u/out.xml".
    args->file = PathNormalizer().Cwd(std::filesystem::current_path().string()).Normalize(*args->file);
  } catch (const PathNormalizer::PathException& e) {
    throw application_error(e.what(), APP_ERROR_CONTEXT());
  }
  return args;
}

// Sends the product operation and turns a refusal into `failure` and the
// reason.
void ProductOperation(bool import, const std::string& file, const char* failure) {
  const auto client = BLIface::Proxy::CreateBLSyncClient(get_bl_transport());
  // Filled in by the service's reply; a refusal arrives here as data, and CheckProductOperation
  // turns it into an exception.
  Vigil::Settings::CommandError answer;
  if (import)
    client->commands.ImportProduct(Vigil::Settings::Filename(file), answer);
  else
    client->commands.ExportProduct(Vigil::Settings::Filename(file), answer);
  CheckProductOperation(answer, failure);
}

}  // namespace

void CheckProductOperation(const Vigil::Settings::CommandError& answer, const char* failure) {
  if (answer.IsOk()) return;
  const std::string reason = CommonFiles::conv::ConvertWString()(answer.Description);
  // The reason is appended directly, so `failure` has to bring its own closing blank, as in
  // "Reason: " giving "Reason: unknown".
  throw application_error(std::string(failure) + (reason.empty() ? "unknown" : reason),
                          APP_ERROR_CONTEXT());
}

int ExportProductHandler::doExecute() {
  args_ = AbsoluteFileArgs(GetOptions(), "You must specify output settings file via --%1%.");
  ProductOperation(false, *args_->file, "Couldn't export product settings. Reason: ");
  return 0;
}

int ImportProductHandler::doExecute() {
  args_ = AbsoluteFileArgs(GetOptions(), "You must specify intput settings file via --%1%.");
  // Tests only that the file exists, not that it can be read; opening it is up to the service.
  if (::access(args_->file->c_str(), F_OK) != 0)
    throw application_error((boost::format("File %1% does not exist.") % *args_->file).str(),
                            APP_ERROR_CONTEXT());
  ProductOperation(true, *args_->file, "Couldn't import product settings. Reason: ");
  return 0;
}

// ---- task definitions ----

CreateTaskHandler::Args::Args(const po::variables_map& options)
    : name(CommonFiles::conv::ConvertStringW()(options["create-task"].as<std::string>())),
      file(options) {
  // Trimmed before the test for emptiness, so a name made of blanks alone is refused as well.
  boost::algorithm::trim(name);
  if (name.empty()) throw application_error("Empty task name", APP_ERROR_CONTEXT());
  // Checked first because as<std::string>() on an absent option would throw a cast error instead
  // of this message.
  if (!options.count("use-task-type"))
    throw application_error(
        (boost::format("Couldn't run the command. The --%1% option is missing.") % "use-task-type")
            .str(),
        APP_ERROR_CONTEXT());
  type = options["use-task-type"].as<std::string>();
  // doExecute relies on this check: it compares with "ODS" only and treats any other type as an
  // update.
  if (!boost::algorithm::iequals(type, "ODS") && !boost::algorithm::iequals(type, "Update"))
    throw application_error("Only on-demand scan and update tasks can be created by the user.",
                            APP_ERROR_CONTEXT());
  if (file.file) TryAccess(*file.file, R_OK, true);
}

int CreateTaskHandler::doExecute() {
  args_ = std::make_shared<Args>(GetOptions());
  // This command takes no name=value items, so without a file there is nothing to parse and no
  // catcher is needed.
  if (args_->file.file) AddReadingCatchers(ExMon(), args_->file);
  const auto settings = ConnectSettings();
  int result = 0;
  TaskP task;
  // Without a file, a scan task starts from what Defaulter creates, while an update task starts
  // from a plainly constructed structure.
  if (boost::algorithm::iequals(args_->type, "ODS")) {
    Vigil::Settings::ODSSettings values;
    if (args_->file.file)
      result = read_structure(*args_->file.file, values, args_->file.format);
    else
      values = Vigil::Defaulter<Vigil::Settings::ODSSettings>::Create();
    task = settings->CreateODSTask(args_->name.c_str(), values);
  } else {
    Loom::Settings::UpdateSettings values;
    if (args_->file.file) result = read_structure(*args_->file.file, values, args_->file.format);
    task = settings->CreateUpdateTask(args_->name.c_str(), values);
  }
  // The null test comes first and guards the call after it. A task without a persistent identifier
  // counts as not created.
  if (!task || task->GetPersistentTaskId().IsNull()) {
    std::cerr << "Couldn't run the --create-task command." << std::endl;
    return 2;
  }
  std::cout << boost::format("The task has been created; task ID = %1%.") %
                   task->GetPersistentTaskId().Id()
            << std::endl;
  // Is 3 when the file drew warnings, although the task exists by then; a script must not take
  // that status for a failed creation.
  return result;
}

int DeleteTaskHandler::doExecute() {
  const TaskIdArgs args(GetName(), GetOptions());
  const auto settings = ConnectSettings();
  const TaskP task = FindTask(*settings, args);
  if (!task) return 2;
  settings->DeleteTask(task);
  return 0;
}

int GetTaskStateHandler::doExecute() {
  const TaskIdArgs args(GetName(), GetOptions());
  const auto settings = ConnectSettings();
  const TaskP task = FindTask(*settings, args);
  if (!task) return 2;
  // The look-up has already brought the class and state, which are printed from the task object.
  write_task_record(std::cout, *task).flush();
  return 0;
}

int GetTaskListHandler::doExecute() {
  const auto settings = ConnectSettings();
  std::vector<TaskP> tasks;
  settings->GetTaskList(tasks);
  std::cout << boost::format("Number of tasks: %1%") % tasks.size() << "\n";
  // A class or state without a name makes write_task_record throw and ends the listing; the
  // records before it have already been written to std::cout.
  for (const TaskP& task : tasks) write_task_record(std::cout, *task);
  std::cout.flush();
  // An empty list still prints "Number of tasks: 0", and the status 2 lets a script tell it apart
  // without reading the text.
  return tasks.empty() ? 2 : 0;
}
