// One command shape as the option library parses it, shared by the parser
// (arg_parser.cpp) and its tests.
//
// The shapes never change, and building the library's descriptions for all
// of them was most of what a parse cost: a fit reads only names until the
// line may concern its shape (MayFit), builds the descriptions on its first
// Fit and keeps them. Fits are made once per process (ShapeFits) and may be
// used from any thread.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/positional_options.hpp>
#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/cmdline/cmdline_options.h"
#include "admin_tools/console_plugin/cmdline/command_desc.h"
#include "common_files/mutex.h"

namespace cmdline_detail {

class ShapeFit {
 public:
  // Keeps a reference to `desc`, which must outlive the fit.
  explicit ShapeFit(const CommandDesc& desc);
  ShapeFit(const ShapeFit&) = delete;
  ShapeFit& operator=(const ShapeFit&) = delete;

  // False only when the library can find on the line neither the shape's
  // main option (by its long name, an abbreviation of it or its letter)
  // nor an abbreviation that fits several of the shape's options: Fit then
  // says no without raising anything, so it need not run. Builds nothing.
  bool MayFit(int argc, const char* const argv[]) const;

  // Tries the shape against the whole line; true when it fits. When it fits
  // and `values` is given, stores the line's values into it. Raises the
  // library's errors other than a syntax error of a line that the shape
  // cannot take.
  bool Fit(int argc, const char* const argv[], boost::program_options::variables_map* values) const;

  const CommandDesc& Desc() const { return desc_; }

 private:
  // What the library parses the line with.
  struct Parsing {
    boost::program_options::options_description options;
    boost::program_options::positional_options_description positional;
  };

  // True when the library's look-up of `name` (a long name or its
  // beginning, or "-" and a letter) could give the main option or fail as
  // ambiguous.
  bool Concerns(std::string_view name, bool approximate) const;
  // Built on the first call, the same afterwards.
  const Parsing& Parsers() const;

  const CommandDesc& desc_;
  const std::optional<Opt> prefix_;
  const bool free_arguments_;
  mutable CommonFiles::Mutex mutex_;
  mutable std::unique_ptr<const Parsing> parsing_ GUARDED_BY(mutex_);
};

// One fit per shape of the module list, in its order; built on first use.
// (A deque: a fit is neither copied nor moved.)
const std::deque<ShapeFit>& ShapeFits();

}  // namespace cmdline_detail
