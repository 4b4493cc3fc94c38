// The one rule for what a settings text may hold: the characters that every
// form the same settings are kept in carries back unchanged. A NUL ends the
// text in the locale's multibyte form (and so in the XML and INI files), and
// XML 1.0 has no way to write the other control characters (nor a surrogate,
// U+FFFE or U+FFFF), where the INI and binary forms keep them: a text read
// with one would leave the product as it was read and be exported otherwise.
// The text containers refuse such a text where it is read (ini_container.h;
// XML documents cannot hold it at all); the XML writer puts "?" in place of
// such a character of a text it is handed.
#pragma once

#include <cstdint>
#include <string_view>

namespace fabric::Serialization {

// The Char production of XML 1.0: tab, line feed, carriage return, and
// U+0020 to U+10FFFF less the surrogates, U+FFFE and U+FFFF.
bool IsXmlChar(std::uint32_t c);

// True when every character of `text` is one IsXmlChar allows.
bool IsCarriedText(std::wstring_view text);

}  // namespace fabric::Serialization
