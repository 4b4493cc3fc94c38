/*
 * Pins down what a set-id run refuses and clears, without needing raised rights: the word and name
 * checks are called directly with tables of cases. The option tests go from the parsing of one
 * word to the refusal of a whole command line. The variable test first asks isCallerVariable about
 * each name, then runs clearCallerVariables on the real environment of the test process.
 */
#include "admin_tools/qtgui/startup/set_id_run.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace startup {
namespace {

TEST(SetIdRunTest, TheToolkitsOptionsAreKnownInEveryForm) {
  struct Case {
    const char* word;
    const char* option;  // empty: not the toolkit's
  };
  // At most two dashes are removed before the lookup, and the name ends at "=": "---platform"
  // leaves "-platform", which is not in the table, and "-=platform" leaves an empty name. The
  // comparison is exact, so case and extra letters matter.
  const Case cases[] = {
      {"-platformpluginpath", "platformpluginpath"},
      {"--platformpluginpath", "platformpluginpath"},
      {"-platform", "platform"},
      {"-platformtheme", "platformtheme"},
      {"-plugin", "plugin"},
      {"-style", "style"},
      {"-style=fusion", "style"},
      {"--stylesheet=/tmp/x.qss", "stylesheet"},
      {"-qmljsdebugger=port:1234", "qmljsdebugger"},
      {"-session", "session"},
      {"-reverse", "reverse"},
      {"-display", "display"},
      {"--scan-file", ""},
      {"platform", ""},          // a word without a dash
      {"---platform", ""},       // three dashes
      {"-", ""},
      {"--", ""},
      {"-=platform", ""},
      {"-platformx", ""},
      {"-PLATFORM", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(toolkitOption(c.word), c.option) << c.word;
}

TEST(SetIdRunTest, ARunRefusesTheToolkitsOptionsButNotFileNames) {
  struct Case {
    std::vector<std::string> words;
    bool refused;
  };
  // "--scan-file" exempts the words after it only when it comes first; behind "x" it does not, and
  // "-plugin" is refused. An unknown option does not end the search, so a later "-style" is still
  // found.
  const Case cases[] = {
      {{}, false},
      {{"--scan-file", "-platformpluginpath", "/tmp/p"}, false},  // file names
      {{"-platformpluginpath", "/tmp/p"}, true},
      {{"-platform", "recorder"}, true},
      {{"--no-such-option"}, false},  // the client's own refusal, later
      {{"--no-such-option", "-style", "x"}, true},
      {{"x", "--scan-file", "-plugin", "y"}, true},
  };
  for (const Case& c : cases) {
    const std::string refusal = refuseToolkitOptions(c.words);
    EXPECT_EQ(!refusal.empty(), c.refused) << refusal;
  }
  EXPECT_EQ(refuseToolkitOptions({"-stylesheet=/tmp/x.qss"}),
            "the toolkit's option -stylesheet is refused: the program runs with set-id rights");
}

TEST(SetIdRunTest, TheCallersVariablesAreClearedAndTheSessionsKept) {
  const char* cleared[] = {
      "QT_PLUGIN_PATH",    "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME",
      "QT_QPA_PLATFORM",   "QT_STYLE_OVERRIDE",           "QT_IM_MODULE",
      "QT_QPA_GENERIC_PLUGINS", "QML2_IMPORT_PATH",       "QML_IMPORT_PATH",
      "XDG_DATA_DIRS",     "XDG_CONFIG_HOME",             "XDG_CURRENT_DESKTOP",
      "GTK_PATH",          "GTK_MODULES",                 "GTK2_RC_FILES",
      "GIO_EXTRA_MODULES", "LIBGL_DRIVERS_PATH",          "__EGL_VENDOR_LIBRARY_DIRS",
      "FONTCONFIG_FILE",   "XCURSOR_PATH",                "XLOCALEDIR",
      "GDK_PIXBUF_MODULE_FILE", "KDE_FULL_SESSION",       "DESKTOP_SESSION"};
  // XDG_RUNTIME_DIR and XDG_SESSION_TYPE match the cleared prefix "XDG_" and stay only because the
  // kept names are checked first. "QTX" and "XDG" lack the underscore that the prefixes end in.
  const char* kept[] = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "HOME",
                        "LANG",    "LANGUAGE",        "LC_ALL",     "LC_TIME",
                        "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "PATH", "QTX",
                        "XDG"};
  for (const char* name : cleared) EXPECT_TRUE(isCallerVariable(name)) << name;
  for (const char* name : kept) EXPECT_FALSE(isCallerVariable(name)) << name;

  // Setting all the names at once gives the walk many entries to remove in one pass, where
  // removing during the walk could skip some. Nothing puts the removed variables back, so a test
  // added after this one cannot count on them.
  for (const char* name : cleared) ::setenv(name, "/tmp/recorder", 1);
  ::setenv("HALVGARD_SET_ID_TEST_KEPT", "yes", 1);
  clearCallerVariables();
  for (const char* name : cleared) EXPECT_EQ(std::getenv(name), nullptr) << name;
  EXPECT_STREQ(std::getenv("HALVGARD_SET_ID_TEST_KEPT"), "yes");
  ::unsetenv("HALVGARD_SET_ID_TEST_KEPT");
}

// Holds only when the test binary is started without set-id bits or file capabilities, since
// runsSetId asks the kernel about this very process.
TEST(SetIdRunTest, AnOrdinaryRunIsNoSetIdRun) { EXPECT_FALSE(runsSetId()); }

}  // namespace
}  // namespace startup
