#include "common_files/conv.h"

#include <langinfo.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <type_traits>

#include "common_files/exception.h"

namespace CommonFiles {
namespace conv {

namespace {

// Room for the longest multibyte character of any locale.
constexpr std::size_t kMultibyteBuffer = 16;
static_assert(kMultibyteBuffer >= MB_LEN_MAX);

constexpr std::size_t kInvalid = static_cast<std::size_t>(-1);
constexpr std::size_t kIncomplete = static_cast<std::size_t>(-2);

// Whether the current locale writes the ASCII characters as their own single
// bytes and has no shift states: then an ASCII character needs no call into
// the C library. Records are mostly ASCII, and a call per character made
// these conversions a sixth of printing the event log.
bool LocaleWritesAsciiAsItself() {
  const char* codeset = ::nl_langinfo(CODESET);
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0;
}

// Copies the run of ASCII characters at the front of `in` to `out`; returns
// its length. Blocks of kBlock are tested and narrowed in loops without an
// early exit, which the compiler turns into vector code: records are mostly
// ASCII, and scanning a run, zero-filling its room and copying it character
// by character was 6 % of printing a page of the event log.
std::size_t AppendAsciiRun(std::wstring_view in, std::string& out) {
  using Unit = std::make_unsigned_t<wchar_t>;
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  while (in.size() - i >= kBlock) {
    Unit any = 0;
    for (std::size_t k = 0; k < kBlock; ++k) any |= static_cast<Unit>(in[i + k]);
    if (any >= 0x80) break;
    char block[kBlock];
    for (std::size_t k = 0; k < kBlock; ++k) block[k] = static_cast<char>(in[i + k]);
    out.append(block, kBlock);
    i += kBlock;
  }
  // Fewer than kBlock are left, or a block holds a character beyond ASCII.
  char block[kBlock];
  std::size_t tail = 0;
  while (tail < kBlock && i < in.size() && static_cast<Unit>(in[i]) < 0x80)
    block[tail++] = static_cast<char>(in[i++]);
  out.append(block, tail);
  return i;
}

}  // namespace

WideToNarrow::WideToNarrow(bool strict)
    : strict_(strict), ascii_is_itself_(LocaleWritesAsciiAsItself()) {}

void WideToNarrow::Append(std::wstring_view in, std::string& out) {
  char buffer[kMultibyteBuffer];
  for (std::size_t i = 0; i < in.size();) {
    if (ascii_is_itself_) {
      if (const std::size_t run = AppendAsciiRun(in.substr(i), out)) {
        i += run;
        continue;
      }
    }
    const wchar_t ch = in[i++];
    const std::size_t n = std::wcrtomb(buffer, ch, &state_);
    if (n == kInvalid) {
      const int error = errno;
      if (strict_) CF_THROW(SystemException, "Can`t convert wstring to string", error);
      out += '?';
      // The state after a failed call is unspecified; start afresh.
      state_ = std::mbstate_t{};
      continue;
    }
    out.append(buffer, n);
  }
}

void ConvertUtils::w2s(const std::wstring& in, std::string& out, bool strict) {
  out.clear();
  out.reserve(in.size());
  WideToNarrow(strict).Append(in, out);
}

void ConvertUtils::s2w(const std::string& in, std::wstring& out, bool strict) {
  out.clear();
  std::mbstate_t state{};
  const char* pos = in.data();
  std::size_t remaining = in.size();
  while (remaining > 0) {
    wchar_t ch = 0;
    const std::size_t n = std::mbrtowc(&ch, pos, remaining, &state);
    if (n == kInvalid || n == kIncomplete) {
      // A truncated sequence leaves errno alone; name it as an illegal one
      // rather than report whatever errno held before.
      const int error = n == kInvalid ? errno : EILSEQ;
      if (strict) CF_THROW(SystemException, "Can`t convert string to wstring", error);
      out += L'?';
      state = std::mbstate_t{};
      ++pos;
      --remaining;
      continue;
    }
    if (n == 0) {
      if (strict) CF_THROW(SystemException, "Can`t convert string to wstring", EILSEQ);
      return;
    }
    out += ch;
    pos += n;
    remaining -= n;
  }
}

std::string ConvertWString::operator()(const std::wstring& in) const {
  std::string out;
  ConvertUtils::w2s(in, out, false);
  return out;
}

std::wstring ConvertStringW::operator()(const std::string& in) const {
  std::wstring out;
  ConvertUtils::s2w(in, out, false);
  return out;
}

}  // namespace conv
}  // namespace CommonFiles
