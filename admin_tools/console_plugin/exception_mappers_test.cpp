/*
 * Throws exceptions through a catcher list and checks the application_error that comes out.
 * Convert is the common path: it runs a thrower under exc::guard and returns the converted error,
 * whose message or context the test then compares. The first tests use the default list as it is
 * and cover the messages, the context and the order of the catchers. The tests on
 * FileBoundMappersTest put mappers for settings files or the command line in front of that list,
 * and some of them work on real files in a temporary folder.
 */
#include "admin_tools/console_plugin/exception_mappers.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/lexical_cast.hpp>
#include <gtest/gtest.h>

#include "admin_tools/console_plugin/command_context.h"
#include "admin_tools/console_plugin/opl/errors.h"
#include "bl_iface/error.h"
#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"
#include "event_storage/src/db_storage_exception.h"
#include "fabric/dblite/dblite_error.h"
#include "fabric/error/error.h"
#include "fabric/opl/opl_error.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/ini_reader.h"
#include "libnet/error.h"
#include "settings/pondix/settings/validation_errors.h"
#include "settings/pondix/settings_validator.h"

namespace exception_mappers_test {
namespace {

namespace fs = fabric::Serialization;
using Thrower = std::function<void()>;

// A finding of the validators with a fixed text.
class Finding : public Vigil::Validation::ValidationError {
 public:
  // Keeps the pointer and not a copy, so the text must outlive the exception; the tests pass
  // string literals, which do.
  explicit Finding(const char* text) : text_(text) {}
  // Supplies the text that ValidationErrorMapper gets from what(); an empty one makes the mapper
  // use its fallback.
  const char* WhatImpl() const override { return text_; }

 private:
  const char* text_;
};

// An empty vector for the last parameter of the exception constructors that ask for one; the
// expected messages don't depend on it.
const std::vector<void*> kNoBacktrace;

// The error that the default list makes of what `thrower` throws.
application_error Convert(const Thrower& thrower, const CatcherList& catchers = DefaultCatchers()) {
  // Only application_error is caught here. An exception that no catcher converts leaves Convert
  // and fails the test that called it.
  try {
    exc::guard(catchers, thrower);
  } catch (const application_error& e) {
    // Returns a copy, as the caught object ends with the handler.
    return e;
  }
  // Reached only when the thrower didn't throw. The failure is recorded here, and the error below
  // merely gives the function something to return.
  ADD_FAILURE() << "nothing converted";
  return application_error("none", APP_ERROR_CONTEXT());
}

// Takes a plain int so that a case can also use a number without a text in the mapper, such as 11.
// The default description isn't empty on purpose for the checks: apart from reason 2, no expected
// message contains "refused", which shows that the mapper ignores the description for the other
// reasons.
BLIface::Error BlError(int reason, const char* description = "refused") {
  return BLIface::Error(static_cast<BLIface::ErrorReason::Type>(reason), description,
                        "TaskManagerProxy", "f()", "bl.cpp", 3, kNoBacktrace);
}

struct MessageCase {
  const char* name;
  Thrower thrower;
  // A std::string and not a literal, because the expected text of the "system" case is put
  // together at run time from the platform's message for the error number.
  std::string message;
};

// Every catcher of the default list with the message it gives.
TEST(ExceptionMappersTest, MessageOfEveryCatcher) {
  // The rows follow the order of the default list. A mapper that chooses between texts has a row
  // for several of its branches: with and without a description, with an empty value, or with a
  // code it has no text for.
  const std::vector<MessageCase> cases = {
      {"validation finding", [] { throw Finding("Incorrect settings, X is empty."); },
       "Incorrect settings, X is empty."},
      {"validation finding without text", [] { throw Finding(""); },
       "An error occurred applying the settings."},
      {"object store runtime", [] { throw fabric::opl::opl_runtime_error(1, "m", "s.cpp", 1); },
       "Couldn't parse the specified query."},
      {"object store invalid argument",
       [] { throw fabric::opl::opl_invalid_argument_error(1, "m", "s.cpp", 1); },
       "An internal error occurred when reading the query filter expression."},
      {"object store out of range",
       [] { throw fabric::opl::opl_out_of_range_error(1, "m", "s.cpp", 1); },
       "Couldn't execute the specified query."},
      {"object store field type",
       [] {
         // The second argument comes back as the description of the error's context, and the
         // mapper puts it into its sentence and adds the full stop.
         throw fabric::opl::opl_unexpected_field_error(1, "unknown type for field", "s.cpp", 1);
       },
       "Couldn't parse the query filter expression: unknown type for field."},
      {"unsupported operation", [] { throw fs::UnsupportedOperationError("s.cpp", 1); },
       "Internal serialization error: unsupported operation."},
      {"internal", [] { throw fs::InternalError("s.cpp", 1); },
       "An internal serialization error occurred."},
      {"version", [] { throw fs::IncompatibleVersionError("s.cpp", 1); },
       "Internal serialization error; incompatible version."},
      {"array element",
       [] {
         // InvalidType has to select the second reason text, and the element index 4 has to be
         // printed as it is, without counting from 1.
         throw fs::ArrayElementAccessError(4, fs::ArrayElementAccessError::InvalidType, "s.cpp", 1);
       },
       "Serialization error: array element #4 is of an incorrect type."},
      {"container element",
       [] {
         // The name is given as wide text and has to come out narrow. The tag's number 3 doesn't
         // appear in the message; NotFound selects "is missing".
         throw fs::ContainerElementAccessError(
             fs::Tag(3, L"Timeout"), fs::ContainerElementAccessError::NotFound, "s.cpp", 1);
       },
       "Error parsing the Timeout setting. The setting is missing."},
      {"parse", [] { throw fs::ParseError(7, "s.cpp", 1); },
       "A settings parse error occurred at line #7."},
      {"invalid data", [] { throw fs::InvalidDataError("s.cpp", 1); },
       "A serialization error occurred: incorrect data."},
      {"sqlite", [] { throw fabric::dblite::dblite_error(5, "busy", "s.cpp", 1); },
       "A database error occurred."},
      {"sqlite cast", [] { throw fabric::dblite::dblite_cast_error(5, "cast", "s.cpp", 1); },
       "A database error occurred."},
      {"fabric", [] { fabric::ThrowError(1, "d", "s.cpp", 1); }, "A data access error occurred."},
      {"item to string", [] { throw CommonFiles::Util::ItemToStringEnumError(-3, "Action"); },
       "The -3 value is not a correct value for the Action setting."},
      {"string to item", [] { throw CommonFiles::Util::StringToItemEnumError("Cur", "Action"); },
       "The Cur value is not a correct value for the Action setting."},
      {"empty string to item", [] { throw CommonFiles::Util::StringToItemEnumError("", "Action"); },
       "The Action setting has an empty value."},
      {"enumeration", [] { throw CommonFiles::Util::EnumException("Action"); }, "std::exception"},
      {"business logic 0", [] { throw BlError(0); }, "Couldn't perform the operation."},
      {"business logic 2 without a reason", [] { throw BlError(2, ""); },
       "Couldn't perform the operation."},
      {"business logic 2", [] { throw BlError(2, "settings not saved: /s: No space left on device"); },
       "Couldn't perform the operation: settings not saved: /s: No space left on device."},
      {"business logic 2 said whole", [] { throw BlError(2, "the disk is full."); },
       "Couldn't perform the operation: the disk is full."},
      {"business logic 999", [] { throw BlError(999); }, "Couldn't perform the operation."},
      {"business logic 1", [] { throw BlError(1); },
       "Couldn't perform the operation because a network error occured."},
      {"business logic 3", [] { throw BlError(3); },
       "Couldn't perform the operation because the task ID is incorrect."},
      {"business logic 4", [] { throw BlError(4); },
       "Couldn't perform the operation because the operation isn't allowed."},
      {"business logic 5", [] { throw BlError(5); },
       "Couldn't perform the operation because the task already started."},
      {"business logic 6", [] { throw BlError(6); },
       "Couldn't perform the operation because the task isn't started."},
      {"business logic 8", [] { throw BlError(8); },
       "Couldn't perform the operation because the settings are incorrect."},
      {"business logic 9", [] { throw BlError(9); },
       "Couldn't perform the operation because task name already exist."},
      {"business logic 10", [] { throw BlError(10); },
       "Couldn't perform the operation because AVS task is not ready - need to update virus "
       "database."},
      {"business logic 11", [] { throw BlError(11); },
       "Couldn't perform the operation because Unknown code(11)."},
      {"system", [] { throw CommonFiles::SystemException("open", 2); },
       std::string("open:") + CommonFiles::Util::GetErrnoMsg(2) + ":2"},
      {"settings file",
       [] {
         // The quotes and the slash must arrive unchanged, since this mapper passes the
         // description on without formatting it.
         throw Vigil::Settings::ValidationError("'Path' should begin with '/' (slash)", "f()",
                                                "s.cpp", 1, kNoBacktrace);
       },
       "'Path' should begin with '/' (slash)"},
      {"settings file without text",
       [] { throw Vigil::Settings::ValidationError("", "f()", "s.cpp", 1, kNoBacktrace); },
       "An error occurred applying the settings."},
      {"event log",
       [] { throw db_storage::DBStorageException("no table", "f()", "db.cpp", 9, kNoBacktrace); },
       "An internal Event log error."},
      {"common", [] { throw CommonFiles::Exception("Bad thing"); }, "Bad thing"},
      {"common without text", [] { throw CommonFiles::Exception(""); },
       "A common facility error occurred."},
      {"network", [] { throw Net::Error("Connection error : refused"); }, "Network error"},
      {"query internal", [] { throw opl::internal_error("stack"); }, "Internal opl parse error"},
      {"query parse", [] { throw opl::parser_error(opl::parser_error::value_expected, L"= x"); },
       "Couldn't parse query expression because of invalid value format; error at '= x'"},
      {"query parse, unknown code",
       [] { throw opl::parser_error(static_cast<opl::parser_error::type>(7), L"rest"); },
       "Couldn't parse query expression because of unknown error; error at 'rest'"},
      {"query mapper", [] { throw opl::mapper_error("Invalid enum value: x"); },
       "Invalid enum value: x"},
      {"query converter", [] { throw opl::converter_error("Unknown field: x"); },
       "Unknown field: x"},
      {"query", [] { throw opl::error(); }, "Couldn't parse opl expression"},
      {"runtime", [] { throw std::runtime_error("r"); }, "An internal error occurred."},
      {"logic", [] { throw std::invalid_argument("i"); }, "An internal error occurred."},
      {"standard", [] { throw boost::bad_lexical_cast(); }, "An internal error occurred."},
  };
  // One loop serves all rows, and a mismatch doesn't stop it, so a single run shows every row that
  // differs.
  for (const MessageCase& c : cases) {
    // The temporary error lives until the comparison is done, so the pointer from what() is still
    // valid there. The row's name is printed to tell which case failed.
    EXPECT_STREQ(Convert(c.thrower).what(), c.message.c_str()) << c.name;
  }
}

// Checks the three convert_context_impl overloads one after the other, then the type recorded for
// a derived exception. The details are compared here and not the message.
TEST(ExceptionMappersTest, ContextRules) {
  // The standard rule.
  application_error e = Convert([] { throw Net::Error("refused"); });
  EXPECT_EQ(e.details().file, "Unknown");
  EXPECT_EQ(e.details().line, 0u);
  // The message for this type is the fixed "Network error", so the info is the one place where the
  // original text survives.
  EXPECT_EQ(e.details().info, "refused");
  EXPECT_EQ(e.details().exception_type, &typeid(Net::Error));

  // The common rule: file and line of the raise, the whole decorated text.
  const CommonFiles::Exception common("", "void f()", "x.cpp", 12, kNoBacktrace);
  // The exception is built outside the lambda so that its what() can be compared afterwards. The
  // throw works on a copy, which must carry the same file, line and text.
  e = Convert([&] { throw common; });
  EXPECT_EQ(e.details().file, "x.cpp");
  EXPECT_EQ(e.details().line, 12u);
  // Compared with what() itself and not with a literal, so the test doesn't depend on how the
  // class decorates its text.
  EXPECT_EQ(e.details().info, common.what());
  EXPECT_EQ(e.details().exception_type, &typeid(CommonFiles::Exception));
  // BLIface::Error must reach the same overload through its base. Had the general std::exception
  // overload been chosen, the file would be "Unknown".
  e = Convert([] { throw BlError(5); });
  EXPECT_EQ(e.details().file, "bl.cpp");
  EXPECT_EQ(e.details().exception_type, &typeid(BLIface::Error));

  // The fabric rule: the chain of descriptions, empty ones skipped.
  fabric::ErrorContextPtr outer(new fabric::ErrorContext("Error", 0, 1, "X", "outer.cpp", 4));
  fabric::ErrorContextPtr middle(new fabric::ErrorContext("Error", 0, 1, "", "m.cpp", 5));
  // Links the innermost context first and then hangs both under `outer`, which gives the chain
  // "X", "", "Z".
  middle->AssignInnerContext(new fabric::ErrorContext("Error", 0, 1, "Z", "z.cpp", 6));
  outer->AssignInnerContext(middle);
  e = Convert([&] { throw fabric::Error(outer); });
  // The empty middle description must leave no separator behind; otherwise the text would read "X
  // ->  -> Z".
  EXPECT_EQ(e.details().info, "X -> Z");
  // File and line belong to the outermost context, not to "z.cpp", where the chain ends.
  EXPECT_EQ(e.details().file, "outer.cpp");
  EXPECT_EQ(e.details().line, 4u);
  // An error without a context takes the early return of the overload: no file, no line, no text,
  // but still the exception type.
  e = Convert([] { throw fabric::Error(nullptr); });
  EXPECT_EQ(e.details().info, "");
  EXPECT_EQ(e.details().file, "Unknown");
  EXPECT_EQ(e.details().line, 0u);
  EXPECT_EQ(e.details().exception_type, &typeid(fabric::Error));

  // A derived type converted by its base's catcher keeps its own type.
  e = Convert([] { throw std::out_of_range("range"); });
  // std::out_of_range has no catcher of its own and is taken by the one of std::logic_error. The
  // recorded type must still be the thrown one, which shows that typeid sees the object and not
  // the catcher's parameter type.
  EXPECT_EQ(e.details().exception_type, &typeid(std::out_of_range));
  EXPECT_EQ(e.details().info, "range");
}

// Checks the list through CommandContext and not through DefaultCatchers directly, so it also
// covers that a new context is filled with it.
TEST(ExceptionMappersTest, CommandContextStartsWithTheDefaultList) {
  const CommandContext context{boost::program_options::variables_map()};
  // Has to be changed whenever a catcher is added to the default list or removed from it. As an
  // ASSERT it ends the test here, before the order of a wrong list is examined.
  ASSERT_EQ(context.catchers.size(), 32u);
  EXPECT_FALSE(context.result);
  // Most specific first: no catcher stands behind one of its bases.
  for (auto later = context.catchers.begin(); later != context.catchers.end(); ++later) {
    for (auto earlier = context.catchers.begin(); earlier != later; ++earlier) {
      // A true result would mean that the earlier catcher also takes the later one's exception
      // type, so the later one could never be reached. The names printed say which two have to
      // change places.
      EXPECT_FALSE(earlier->try_catch_self_exception(*later))
          << later->type().name() << " behind " << earlier->type().name();
    }
  }
  // Non-standard exceptions pass every catcher.
  EXPECT_THROW(exc::guard(context.catchers, [] { throw 1; }), int);
}

// Catchers that the settings commands put in front of the default list.
class FileBoundMappersTest : public ::testing::Test {
 protected:
  // The stream is a temporary, so the file is flushed and closed at the end of that statement,
  // before a mapper opens it again through the returned path.
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = folder_ / name;
    std::ofstream(path) << text;
    return path;
  }

  // Builds the default list with one mapper in front that is bound to `file`. E is deduced from
  // the mapper's type, which also settles which overload of IniSectionMissingErrorMapper is meant:
  // only the one with two parameters fits.
  template <class E>
  CatcherList With(const std::string& file,
                   const application_error (*mapper)(const E&, const std::string&)) {
    CatcherList catchers = DefaultCatchers();
    // A catcher hands over the exception alone, so the lambda adds the file name. It holds its own
    // copy of the name, because the list is used after With has returned. The catcher has to go to
    // the front, since the default list already has ones that take these types.
    catchers.push_front(exc::create(std::function<const application_error(const E&)>(
        [mapper, file](const E& e) { return mapper(e, file); })));
    return catchers;
  }

  CommonFiles::testing::TempFolder folder_;
};

TEST_F(FileBoundMappersTest, IniFileQuotesTheFailingLine) {
  const std::string path = WriteFile("a.ini", "[s]\nk=1\nbad line\nx=2\ny=3\n");
  // The third line has no newline, so reading it meets the end of the data and it isn't quoted,
  // although its text is there.
  const std::string unterminated = WriteFile("b.ini", "[s]\nk=1\nbad");
  // A quote stops at its limit, before a character the limit splits (é is
  // two bytes), and the rest of the line is passed over.
  const std::string cut(kQuotedLineLimit - 1, 'x');
  const std::string long_line = WriteFile("c.ini", "[s]\n" + cut + "\xC3\xA9" + "tail\nk=2\n");
  // Read again, a FIFO would wait for a writer and a device might never end:
  // neither is quoted.
  const std::string fifo = folder_ / "fifo.ini";
  // An ASSERT, as a row of the table below needs the FIFO to exist. Nobody opens it for writing,
  // so a blocking open would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The line is the one the thrown ParseError names, and the file is the name the mapper is bound
  // to; the two need not agree.
  struct Case {
    std::string file;
    unsigned long line;
    std::string message;
  };
  // The missing file shows that a failed open has a message of its own, and "/dev/zero" opens
  // without trouble but has no end and no newline, so it must be recognized by its type before any
  // reading starts.
  for (const Case& c : std::vector<Case>{
           {path, 3,
            "Couldn't parse INI file " + path + ". An error occurred at line #3 (bad line)."},
           {path, 5, "Couldn't parse INI file " + path + ". An error occurred at line #5 (y=3)."},
           {path, 9, "Couldn't parse INI file " + path + ". Data were finished prematurely"},
           {unterminated, 3,
            "Couldn't parse INI file " + unterminated + ". Data were finished prematurely"},
           {"", 4, "Couldn't parse the INI file at line #4."},
           {folder_ / "gone.ini", 2, "Couldn't open the file " + (folder_ / "gone.ini") + "."},
           {path, 0, "An internal error occurred."},
           {long_line, 2,
            "Couldn't parse INI file " + long_line + ". An error occurred at line #2 (" + cut +
                "...)."},
           {long_line, 3,
            "Couldn't parse INI file " + long_line + ". An error occurred at line #3 (k=2)."},
           {fifo, 2, "Couldn't parse INI file " + fifo + ". An error occurred at line #2."},
           {"/dev/zero", 2, "Couldn't parse INI file /dev/zero. An error occurred at line #2."},
       }) {
    const application_error e = Convert([&] { throw fs::ParseError(c.line, "r.cpp", 1); },
                                        With(c.file, &InvalidIniFileErrorMapper));
    // Prints the line number to point to the row; some rows share a number, and the compared texts
    // then tell them apart.
    EXPECT_STREQ(e.what(), c.message.c_str()) << c.line;
  }
  const application_error zero =
      Convert([] { throw fs::ParseError(0, "r.cpp", 1); }, With(path, &InvalidIniFileErrorMapper));
  EXPECT_EQ(zero.details().info, "The line number is incorrect (zero).");
  EXPECT_EQ(zero.details().exception_type, nullptr);
}

TEST_F(FileBoundMappersTest, SectionsAndXmlFiles) {
  auto missing = [] { throw fs::IniFile::IniSectionMissing(6, "a:b", "a", "r.cpp", 1); };
  // The same error without names, which makes the mappers leave out the sentence about the parent
  // or fall back to a general one.
  auto unnamed = [] { throw fs::IniFile::IniSectionMissing(6, "", "", "r.cpp", 1); };
  // No file "s.ini" is created, and none is needed, as this mapper only prints the name.
  EXPECT_STREQ(Convert(missing, With("s.ini", &IniSectionMissingErrorMapper)).what(),
               "Couldn't parse INI file s.ini. An error occurred at line #6. The section a:b "
               "doesn't have it's parent section a.");
  // Both the file name and the section names are empty, so just the sentence with the line number
  // remains.
  EXPECT_STREQ(Convert(unnamed, With("", &IniSectionMissingErrorMapper)).what(),
               "Couldn't parse the INI file at line #6.");

  // The list for settings given on the command line, where no file name can be shown. The catcher
  // pushed last stands first, so the one for missing sections goes in second: IniSectionMissing is
  // also a ParseError, and in the opposite order the general catcher would take it.
  CatcherList command_line = DefaultCatchers();
  command_line.push_front(exc::create(&GeneralIniParseErrorMapper));
  // The cast picks the overload with one parameter; the bare name stands for two functions, and
  // exc::create couldn't tell which is meant.
  command_line.push_front(
      exc::create(static_cast<const application_error (*)(const fs::IniFile::IniSectionMissing&)>(
          &IniSectionMissingErrorMapper)));
  EXPECT_STREQ(Convert(missing, command_line).what(),
               "The section a:b doesn't have it's parent section a.");
  // The catcher for missing sections takes this error too, and its mapper passes it on to
  // GeneralIniParseErrorMapper because the names are empty.
  EXPECT_STREQ(Convert(unnamed, command_line).what(),
               "An error occurred when parsing the settings.");
  // An ordinary ParseError doesn't fit the first catcher and reaches the general one behind it,
  // ahead of the default catcher that would name the line.
  EXPECT_STREQ(Convert([] { throw fs::ParseError(2, "r.cpp", 1); }, command_line).what(),
               "An error occurred when parsing the settings.");

  // Standing first, the XML catcher converts every invalid-data error.
  auto access = [] {
    // Derived from InvalidDataError. Under the default list alone this error would name the
    // setting "a" as missing, so the messages below show that the catcher in front decides.
    throw fs::ContainerElementAccessError(fs::Tag(1, L"a"),
                                          fs::ContainerElementAccessError::NotFound, "r.cpp", 1);
  };
  EXPECT_STREQ(Convert(access, With("t.xml", &InvalidXmlFileErrorMapper)).what(),
               "Couldn't parse the following XML file: t.xml.");
  // With an empty name the mapper changes to the sentence that mentions no file.
  EXPECT_STREQ(Convert(access, With("", &InvalidXmlFileErrorMapper)).what(),
               "Couldn't parse the XML file.");
}

}  // namespace
}  // namespace exception_mappers_test
