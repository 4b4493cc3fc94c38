// The address check of update sources and of the proxy server.
//
// Accepted, after white space is trimmed from both ends: an empty text, a text
// beginning with "/" (a local folder), and exactly the language below, read as
// a parsing expression grammar (ordered choice, greedy repetition that gives
// nothing back, a part that fails half way is undone). Control characters are
// skipped before every test and at the end, never inside the two schemes.
//
//   url       ftp-url | http-url
//   ftp-url   "ftp://" [ login "@" ] hostport [ "/" any* ]
//   http-url  [ "http://" ] hostport [ "/" any* ]
//   login     user [ ":" password ]
//   user, password  ( uchar | ";" | "?" | "&" | "=" )*
//   uchar     letter | digit | "$-_.+" | "!*'()," | "%" hex hex
//   hostport  host [ ":" port ]
//   host      octet "." octet "." octet "." octet | label ( "." label )*
//   label     ( letter | digit ) ( "-"* ( letter | digit ) )*
//   octet     1 to 3 digits;  port  1 to 5 digits
//
// Letters, white space and control characters are classified by the current
// locale. Never throws for any text; the work is linear in the text's length.
#pragma once

#include <string>

namespace Vigil {
namespace Validation {

bool ValidateUrl(const std::wstring& url);

}  // namespace Validation
}  // namespace Vigil
