/*
 * Pins down which addresses ValidateUrl takes and refuses, through a table of texts with expected
 * answers, and runs it on very long texts that would expose costly backtracking. No time limit is
 * asserted; a slow parser would show only as a slow test.
 */
#include "settings/pondix/settings/url_validation.h"

#include <gtest/gtest.h>

namespace Vigil::Validation {
namespace {

TEST(ValidateUrl, AcceptsExactlyTheAddressLanguage) {
  const struct {
    const wchar_t* url;
    bool ok;
  } cases[] = {
      // Taken without parsing.
      {L"", true}, {L"  ", true}, {L"/x", true}, {L"  /any thing", true},
      // Host forms, with and without the optional HTTP scheme.
      {L"host", true}, {L"host:8080", true}, {L"1.2.3.4:80", true},
      {L"http://update.example.org:80/a b?c#d", true}, {L"http://h", true},
      {L"1.2.3", true}, {L"999.999.999.999", true}, {L"a--b.c", true},
      // FTP with a login.
      {L"ftp://u:p%41@h:21/x", true}, {L"ftp://@h", true}, {L"ftp://u@h", true},
      {L"ftp://h:21/x", true}, {L"ftp://u:p%4@h", false}, {L"ftp://u:p%zz@h", false},
      // Control characters between parts are skipped, not inside a scheme.
      {L"ho\tst", true}, {L"ht\ttp://h", false}, {L"\thost\x01", true},
      // Refused.
      {L"https://h", false}, {L"HTTP://h", false}, {L"http://u:p@h", false},
      {L"ftp://", false}, {L"http://", false},
      {L"h.", false}, {L"-a", false}, {L"a-", false}, {L"a_b", false},
      {L"h:123456", false}, {L"h:", false}, {L"h :80", false}, {L"h o", false},
      {L"1.2.3.4.5", false}, {L"1.2.3.4x", false},
  };
  // EXPECT_EQ does not stop the loop, so one run reports every wrong row, each with its text.
  for (const auto& c : cases) {
    EXPECT_EQ(ValidateUrl(c.url), c.ok) << "url '" << testing::PrintToString(std::wstring(c.url))
                                       << "'";
  }
}

TEST(ValidateUrl, LongHostileTextsEndQuickly) {
  EXPECT_TRUE(ValidateUrl(std::wstring(200000, L'a')));
  // "%" without hex digits ends the login at its first character, and no host can start with it.
  EXPECT_FALSE(ValidateUrl(L"ftp://" + std::wstring(200000, L'%') + L"@"));
  std::wstring dots;
  for (int i = 0; i < 50000; ++i) dots += L"1.";
  // The first four numbers match as an octet host, and the dot after them is left over, so the
  // answer is no.
  EXPECT_FALSE(ValidateUrl(dots));
}

}  // namespace
}  // namespace Vigil::Validation
