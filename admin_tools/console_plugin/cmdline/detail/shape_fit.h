// One command shape as the option library parses it, shared by the parser
// (arg_parser.cpp) and its tests.
//
// The shapes never change, and building the library's descriptions for all
// of them was most of what a parse cost, so each is built once per process
// (ShapeFits) and only read afterwards, from any thread.
#pragma once

#include <deque>
#include <string>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/positional_options.hpp>
#include <boost/program_options/variables_map.hpp>

#include "admin_tools/console_plugin/cmdline/command_desc.h"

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
  // says no without raising anything, so it need not run.
  bool MayFit(int argc, const char* const argv[]) const;

  // Tries the shape against the whole line; true when it fits. When it fits
  // and `values` is given, stores the line's values into it. Raises the
  // library's errors other than a syntax error of a line that the shape
  // cannot take.
  bool Fit(int argc, const char* const argv[], boost::program_options::variables_map* values) const;

  const CommandDesc& Desc() const { return desc_; }

 private:
  // True when the library's look-up of `name` (a long name or its
  // beginning, or "-" and a letter) could give the main option or fail as
  // ambiguous.
  bool Concerns(const std::string& name, bool approximate) const;

  const CommandDesc& desc_;
  boost::program_options::options_description options_;
  boost::program_options::positional_options_description positional_;
  bool free_arguments_;
  const boost::program_options::option_description* main_;
};

// One fit per shape of the module list, in its order; built on first use.
// (A deque: a fit is neither copied nor moved.)
const std::deque<ShapeFit>& ShapeFits();

}  // namespace cmdline_detail
