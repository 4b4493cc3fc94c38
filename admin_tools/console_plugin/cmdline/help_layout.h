// The text of a group of options in the help, laid out as boost's
// description printer lays out an options_description(caption, line_length)
// holding single options (no nested groups): "<caption>:" on a line, then one
// line or more per option: two spaces, the option's names and parameter
// (option_description::format_name and format_parameter) and a space, padded
// to the group's column (the widest such text, at least 23 and at most
// line_length - 41 characters, plus one: the library's default share of a
// line, 40, kept for the descriptions); a text that reaches the column
// puts the description on the next line, at the column. The description is
// wrapped at line_length - 1: each of its lines ("\n") is a paragraph, broken
// at the last space in the second half of a line that would split a word, a
// leading space of a continuation line dropped, continuation lines indented
// to the column plus the position of a tab in the paragraph (the tab itself
// is not printed).
//
// The library prints through a stream a character at a time and makes a
// string stream for each option, twice; this builds the same bytes in one
// string, which is what a help costs at the program's start.
#pragma once

#include <string>
#include <vector>

#include <boost/program_options/options_description.hpp>
#include <boost/shared_ptr.hpp>

using HelpOptions = std::vector<boost::shared_ptr<boost::program_options::option_description>>;

// Appends the group's text to `out`. Raises the option library's error, as
// its printer does, for a paragraph that holds more than one tab.
void AppendHelpGroup(std::string& out, const std::string& caption, const HelpOptions& options,
                     unsigned line_length);
