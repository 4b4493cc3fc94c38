/*
 * Lays out one group of help options as text in two passes: the first makes the name column of
 * each option and finds the common width, the second writes the columns with their descriptions
 * beside or below them. A description is split into paragraphs at newlines, and each paragraph is
 * wrapped separately. Text goes straight into the caller's string, so an error leaves there what
 * was appended before it.
 */
#include "admin_tools/console_plugin/cmdline/help_layout.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include <boost/program_options/errors.hpp>

namespace po = boost::program_options;

namespace {

// The narrowest first column (the library's).
constexpr unsigned kMinColumn = 23;

std::string OptionColumn(const po::option_description& option) {
  std::string text = "  ";
  text += option.format_name();
  text += ' ';
  text += option.format_parameter();
  return text;
}

// One paragraph of a description, its first line already at the column
// `indent`; `line_length` counts the characters of a line, the indent
// included.
void AppendParagraph(std::string& out, std::string paragraph, unsigned indent,
                     unsigned line_length) {
  line_length -= indent;
  std::size_t tab = paragraph.find('\t');
  if (tab == std::string::npos) {
    tab = 0;
  } else {
    if (std::count(paragraph.begin(), paragraph.end(), '\t') > 1)
      throw po::error("Only one tab per paragraph is allowed in the options description");
    paragraph.erase(tab, 1);
    // Continuation lines lose `tab` characters of room. A tab at 55 or beyond in a 55-character
    // line would leave them none, or wrap the unsigned length around, so it gives no indent.
    if (tab >= line_length) tab = 0;
  }
  if (paragraph.size() < line_length) {
    out += paragraph;
    return;
  }
  const std::string_view text = paragraph;
  std::size_t begin = 0;
  const std::size_t end = text.size();
  bool first_line = true;
  while (begin < end) {
    // Drops a single space left over from the break; two or more are kept as written.
    if (!first_line && text[begin] == ' ' && begin + 1 < end && text[begin + 1] != ' ') ++begin;
    std::size_t line_end = begin + std::min<std::size_t>(end - begin, line_length);
    // A word cut in two moves to the next line when the line's last space
    // lies in its second half.
    if (text[line_end - 1] != ' ' && line_end < end && text[line_end] != ' ') {
      const std::size_t space = text.rfind(' ', line_end - 1);
      const std::size_t after = (space == std::string_view::npos || space < begin) ? begin
                                                                                    : space + 1;
      // With 55 characters a line the limit is 27: a word begun 26 characters before the cut moves
      // down, one begun 27 before it is split. Without a space in the line `after` equals `begin`,
      // and breaking there would never advance.
      if (after != begin && line_end - after < line_length / 2) line_end = after;
    }
    out.append(text.substr(begin, line_end - begin));
    if (first_line) {
      // For "key:\t..." at column 24 the tab is at 4: later lines start at 28 and hold 51
      // characters instead of 55.
      indent += static_cast<unsigned>(tab);
      line_length -= static_cast<unsigned>(tab);
      first_line = false;
    }
    if (line_end != end) {
      out += '\n';
      out.append(indent, ' ');
    }
    begin = line_end;
  }
}

void AppendDescription(std::string& out, std::string_view description, unsigned column,
                       unsigned line_length) {
  --line_length;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t newline = description.find('\n', begin);
    const std::size_t stop = newline == std::string_view::npos ? description.size() : newline;
    AppendParagraph(out, std::string(description.substr(begin, stop - begin)), column,
                    line_length);
    if (newline == std::string_view::npos) break;
    out += '\n';
    out.append(column, ' ');
    begin = newline + 1;
  }
}

}  // namespace

void AppendHelpGroup(std::string& out, const std::string& caption, const HelpOptions& options,
                     unsigned line_length) {
  std::vector<std::string> columns;
  columns.reserve(options.size());
  unsigned width = kMinColumn;
  for (const auto& option : options) {
    columns.push_back(OptionColumn(*option));
    width = std::max(width, static_cast<unsigned>(columns.back().size()));
  }
  // The descriptions keep at least the library's default share of a line.
  const unsigned description_start =
      line_length - po::options_description::m_default_line_length / 2;
  // For a line of 80, description_start is 40: a widest text of 23 gives column 24, and anything
  // of 39 or more gives 40.
  width = std::min(width, description_start - 1) + 1;

  if (!caption.empty()) {
    out += caption;
    out += ":\n";
  }
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string& column = columns[i];
    out += column;
    const std::string& description = options[i]->description();
    if (!description.empty()) {
      // Happens just when the width was capped; otherwise the column is at least one past the
      // widest text.
      if (column.size() >= width) {
        out += '\n';
        out.append(width, ' ');
      } else {
        out.append(width - column.size(), ' ');
      }
      AppendDescription(out, description, width, line_length);
    }
    out += '\n';
  }
}
