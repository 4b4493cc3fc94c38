/*
 * Compares C strings without regard to case through the C library and counts the units before a
 * terminating 0, taking null as empty.
 */
#include "fabric/text/str_util.h"

#include <strings.h>

#include <algorithm>

namespace fabric {
namespace text {

namespace {

template <class Unit>
std::size_t Length(const Unit* text) {
  if (!text) return 0;
  std::size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

}  // namespace

int str_icompare(const char* a, const char* b) { return ::strcasecmp(a ? a : "", b ? b : ""); }

int str_nicompare(const char* a, std::ptrdiff_t a_length, const char* b,
                  std::ptrdiff_t b_length) {
  // The length is zeroed too, or it would still count when the lengths are compared below.
  if (!a) a = "", a_length = 0;
  if (!b) b = "", b_length = 0;
  const std::size_t la = a_length < 0 ? Length(a) : static_cast<std::size_t>(a_length);
  const std::size_t lb = b_length < 0 ? Length(b) : static_cast<std::size_t>(b_length);
  // Only the shared length is compared: "abc" and "ABCD" tie over 3, then 3 < 4 gives -1.
  if (const int r = ::strncasecmp(a, b, std::min(la, lb)); r != 0) return r;
  if (la < lb) return -1;
  if (la > lb) return 1;
  return 0;
}

std::size_t str_length(const char* text) { return Length(text); }
std::size_t str_length(const unsigned char* text) { return Length(text); }
std::size_t str_length(const wchar_t* text) { return Length(text); }
std::size_t str_length(const unsigned short* text) { return Length(text); }

}  // namespace text
}  // namespace fabric
