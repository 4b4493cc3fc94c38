#include "admin_tools/qtgui/startup/lock_file_suffix.h"

#include <gtest/gtest.h>

namespace startup {
namespace {

TEST(LockFileSuffixTest, MadeFromTheDisplay) {
  struct Case {
    const char* display;  // null: unset
    const char* suffix;   // null: no lock file
  };
  const Case cases[] = {
      {nullptr, ".0"},
      {"", ".0"},
      {":0.0", ".0"},
      {":1", ".1"},
      {"myhost:10.0", ".myhost.10"},
      {"unix:3", ".unix.3"},
      {"abc", "abc"},                   // no number: the value itself
      {"x-7y", ".7"},                   // the first digits
      {":a:1", ".1"},                   // a colon at the start names no host
      {"host:x1", nullptr},             // no digits after the host's colon
      {"a:b:1", nullptr},               // the host ends at the first colon
      {"x/../../etc/y:0", nullptr},     // climbing out
      {"a/b:0", nullptr},               // a slash
      {"..:0", nullptr},                // dot dot
      {".host:0", nullptr},             // ".." once the dot is put before it
      {"my host:0", nullptr},           // blank
      {"h\xc3\xa9:0", nullptr},         // not ASCII
      {"h:0.\xc3\xa9\n\xff", ".h.0"},   // whatever follows the screen number
      {"h:0\n", ".h.0"},
      {"h:0.1\n", nullptr},             // a line break after the screen number
      {"h:0.1\n2", nullptr},
      {"abc\n", nullptr},               // a line break in the value itself
      {"\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display ? c.display : "(unset)");
    const std::optional<std::string> suffix = lockFileSuffix(c.display);
    if (c.suffix) {
      EXPECT_EQ(suffix, std::optional<std::string>(c.suffix));
    } else {
      EXPECT_EQ(suffix, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace startup
