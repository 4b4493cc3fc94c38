/*
 * Turns a trace configuration string into one root sink plus sets of included and excluded
 * category names, then answers by name which sink a category gets. Both constructors hand their
 * text to the same templates, which parse it, fill the sets, the level and the roll size, and
 * build the sink last because it takes the level. Text kept from the configuration is narrow, so
 * later lookups don't depend on the width it came in. Setup runs under the write lock and lookups
 * under the read lock.
 */
#include "spoor/config_string_trace_configurator.h"

#include <locale>
#include <set>
#include <stdexcept>
#include <string_view>

#include <boost/algorithm/string/predicate.hpp>

#include "fabric/text/number_conv.h"
#include "fabric/text/string_conv.h"
#include "fabric/threading/swmr_mutex.h"
#include "spoor/file_trace_sink.h"
#include "spoor/trace_folder.h"
#include "spoor/log_file_suffix.h"
#include "spoor/trace_config_parser.h"
#include "spoor/trace_level.h"
#include "spoor/trace_limits.h"
#include "spoor/trace_sinks.h"

namespace spoor {

using fabric::threading::SWMRMutex;

namespace {

template <class Ch>
using View = typename parser::configure<Ch>::view;

template <class Ch>
std::basic_string<Ch> ToString(const View<Ch>& view) {
  return std::basic_string<Ch>(view.begin(), view.end());
}

template <class Ch>
std::string Narrow(const View<Ch>& view) {
  return fabric::text::string_conv<char>(ToString<Ch>(view));
}

// Compares whole text, case included: "ON" or " on" doesn't match the token "on".
template <class Ch>
bool Is(const View<Ch>& view, const Ch* token) {
  return std::basic_string_view<Ch>(view.begin(), view.size()) == std::basic_string_view<Ch>(token);
}

}  // namespace

class ConfigStringTraceConfigurator::Impl {
 public:
  template <class Ch>
  bool configure(const std::basic_string<Ch>& config, const std::basic_string<Ch>& base_name,
                 unsigned long process_id) {
    // The parsed clauses are ranges of characters, not strings of their own, so config must stay
    // alive until the second configure returns.
    parser::configure<Ch> parsed;
    const Ch* first = config.data();
    if (!parser::parse(first, first + config.size(), parsed).success) return false;
    configure(parsed, base_name, process_id);
    return true;
  }

  template <class Ch>
  void configure(const parser::configure<Ch>& config, const std::basic_string<Ch>& base_name,
                 unsigned long process_id) {
    SWMRMutex::ScopedWriteLock lock(mutex);
    logging = Is<Ch>(config.logging, parser::tokens<Ch>::on());
    if (!logging) return;
    // Level and roll are converted whatever the sink kind, so a bad roll fails the setup even with
    // "sink=dbg". An exception from here on leaves through the constructor, so no half-filled
    // object is ever used.
    fillSubSystems(config);
    fillTraceLevel(config);
    const unsigned roll = getRollSize(config);
    const std::shared_ptr<const ITextTraceFormatter> formatter = createTextTraceFormatter(config);
    const std::basic_string<Ch> argument = ToString<Ch>(config.sink_argument);
    const View<Ch>& kind = config.sink_kind;
    if (Is<Ch>(kind, parser::tokens<Ch>::dbg())) {
      root = std::make_shared<DebugTraceSink>(formatter, level);
    } else if (Is<Ch>(kind, parser::tokens<Ch>::pipe())) {
      root = std::make_shared<PipeTraceSink>(argument, formatter, level);
    } else if (Is<Ch>(kind, parser::tokens<Ch>::syslog())) {
      root = std::make_shared<SyslogTraceSink>(argument, formatter, level);
    } else if (Is<Ch>(kind, parser::tokens<Ch>::folder())) {
      std::basic_string<Ch> path = argument;
      // "logs" and "a.log" give "logs/a.log". An empty argument leaves the base name as the whole
      // path, and a trailing backslash also counts as a separator.
      if (!path.empty() && path.back() != Ch('/') && path.back() != Ch('\\')) path += Ch('/');
      path += base_name;
      // One folder, resolved once, for the earlier series and every file of
      // the new one. Every start begins a series of its own: the oldest
      // ended ones go.
      std::string stem_name;
      const std::shared_ptr<TraceFolder> folder =
          TraceFolder::Of(fabric::text::string_conv<char>(path), stem_name);
      // One less than the maximum, which leaves room for the series about to begin.
      RemoveEarlierTraceSeries(*folder, stem_name, kMaxTraceSeries - 1);
      const std::string name = stem_name + MakeLogFileSuffix(process_id);
      if (roll != 0)
        root = std::make_shared<LimitedFileTraceSink>(folder, name, roll, formatter, level);
      else
        root = std::make_shared<FileTraceSink>(folder, name, formatter, level);
    }
    // "file", "database" and no sink clause build nothing.
  }

  template <class Ch>
  void fillSubSystems(const parser::configure<Ch>& config) REQUIRES(mutex) {
    const View<Ch>& value = config.sub_system;
    if (value.empty()) return;
    const Ch* item = value.begin();
    // The end of the value acts as a last comma and is tested before p is read. "x, b," therefore
    // gives "x", " b" and an empty name, while "*,-storage" puts "*" in included and "storage" in
    // excluded.
    for (const Ch* p = value.begin();; ++p) {
      if (p == value.end() || *p == Ch(',')) {
        const std::string name = Narrow<Ch>(View<Ch>(item, p));
        if (!name.empty() && name[0] == '-')
          excluded.insert(name.substr(1));
        else
          included.insert(name);
        if (p == value.end()) break;
        item = p + 1;
      }
    }
  }

  template <class Ch>
  void fillTraceLevel(const parser::configure<Ch>& config) REQUIRES(mutex) {
    level = GetTraceLevel(Narrow<Ch>(config.level));
  }

  // KiB per file; 0 for one file without limit.
  template <class Ch>
  unsigned getRollSize(const parser::configure<Ch>& config) {
    if (config.roll.empty()) return 0;
    const std::basic_string<Ch> text = ToString<Ch>(config.roll);
    // Text after the number is accepted: "100k" gives 100, which the file sink turns into a limit
    // of 102400 bytes.
    const int roll = fabric::text::ston<int>(text.c_str(), false);
    // Taken as unsigned, a negative size would be a limit of some 4 TiB.
    if (roll < 0) throw std::invalid_argument("negative roll size: '" + Narrow<Ch>(config.roll) + "'");
    return static_cast<unsigned>(roll);
  }

  template <class Ch>
  std::shared_ptr<const ITextTraceFormatter> createTextTraceFormatter(
      const parser::configure<Ch>& config) {
    const std::string layout = Narrow<Ch>(config.layout);
    if (boost::algorithm::iequals(layout, "xml", std::locale()))
      return std::make_shared<XmlTextTraceFormatter>();
    // A null formatter leaves the line format to the sink; the file sink then writes tab-separated
    // lines too.
    if (boost::algorithm::iequals(layout, "basic", std::locale())) return nullptr;
    return std::make_shared<TabSeparatedTextTraceFormatter>();
  }

  // The exclusion has to be tested first, or "*" would let an excluded name through. "*" is a
  // wildcard only among the included names: "-*" shuts out just a category literally called "*".
  std::shared_ptr<ITraceSink> CreateSubSystemSink(const std::string& name) {
    SWMRMutex::ScopedReadLock lock(mutex);
    if (excluded.count(name)) return std::make_shared<CompositeTraceSink>();
    if (included.count("*") || included.count(name)) return root;
    return std::make_shared<CompositeTraceSink>();
  }

  // Guards all the fields below. They are written only during construction, so lookups share the
  // lock and don't block one another.
  SWMRMutex mutex;
  bool logging GUARDED_BY(mutex) = false;
  std::set<std::string> included GUARDED_BY(mutex);
  std::set<std::string> excluded GUARDED_BY(mutex);
  TraceLevel::Enum level GUARDED_BY(mutex) = TraceLevel::Unknown;
  std::shared_ptr<ITraceSink> root GUARDED_BY(mutex);
};

ConfigStringTraceConfigurator::ConfigStringTraceConfigurator(const std::string& config,
                                                             const std::string& base_name,
                                                             unsigned long process_id)
    : impl_(std::make_unique<Impl>()) {
  if (!impl_->configure(config, base_name, process_id))
    throw std::runtime_error("config string: syntax error");
}

ConfigStringTraceConfigurator::ConfigStringTraceConfigurator(const std::wstring& config,
                                                             const std::wstring& base_name,
                                                             unsigned long process_id)
    : impl_(std::make_unique<Impl>()) {
  if (!impl_->configure(config, base_name, process_id))
    throw std::runtime_error("config string: syntax error");
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
ConfigStringTraceConfigurator::~ConfigStringTraceConfigurator() = default;

std::shared_ptr<ITraceSink> ConfigStringTraceConfigurator::CreateSubSystemSink(
    const std::string& category) {
  return impl_->CreateSubSystemSink(category);
}

}  // namespace spoor
