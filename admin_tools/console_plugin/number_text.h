// Numbers as users type them on the command line.
#pragma once

#include <optional>
#include <string>

// The whole of `text` as a decimal number of the type's range: digits only
// for the unsigned form, an optional '-' before them for the signed one. No
// blanks, no '+', nothing after the digits.
std::optional<unsigned int> parse_unsigned32(const std::string& text);
std::optional<long long> parse_signed64(const std::string& text);
