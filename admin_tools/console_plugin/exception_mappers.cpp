/*
 * Turns exceptions of the libraries below the tool into errors with a message for the user.
 * DefaultCatchers pairs mapper functions with exception types, and the first catcher in the list
 * whose type fits hands the exception to its mapper. The mapper words the message, and
 * convert_context picks the convert_context_impl overload that records where the failure began.
 * The mappers share no state; what they depend on is the order of the list. The mappers for INI
 * and XML settings are not in that list and have to be put in front of it.
 * InvalidIniFileErrorMapper also goes back to the file and has FailingLineDescription quote the
 * line that failed.
 */
#include "admin_tools/console_plugin/exception_mappers.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ext/stdio_filebuf.h>
#include <sstream>
#include <stdexcept>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/opl/errors.h"
#include "bl_iface/error.h"
#include "common_files/conv.h"
#include "common_files/exception.h"
#include "event_storage/src/db_storage_exception.h"
#include "fabric/dblite/dblite_error.h"
#include "fabric/error/error.h"
#include "fabric/opl/opl_error.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/ini_reader.h"
#include "fabric/text/string_conv.h"
#include "libnet/error.h"
#include "settings/pondix/settings/validation_errors.h"
#include "settings/pondix/settings_validator.h"

namespace fs = fabric::Serialization;

namespace {

// Source file and line of exceptions that carry none.
constexpr const char* kUnknownFile = "Unknown";

// `text` with %1%, %2%, ... replaced by `args` in order.
template <class... Args>
std::string Format(const char* text, const Args&... args) {
  // Only `text` is parsed for placeholders, so a percent sign inside an argument is printed as it
  // is. The fold feeds the arguments one after the other, as in format % a % b. Their number must
  // match the placeholders: Boost.Format throws on too many or too few, and that exception would
  // replace the error being reported.
  boost::format format(text);
  (format % ... % args);
  return format.str();
}

// The exception's own text, or `fallback` when it has none.
std::string OrFallback(const char* text, const char* fallback) {
  // The null test has to come first, because the second test reads through the pointer.
  return text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback);
}

// A null what() becomes an empty string, since building a std::string from a null pointer is
// undefined.
std::string WhatOf(const std::exception& e) {
  const char* what = e.what();
  return what != nullptr ? std::string(what) : std::string();
}

// The texts of the reasons of the element access errors, by reason 1 to 3.
std::string ReasonText(int reason, const char* const (&texts)[3]) {
  // Reasons count from 1 and the array from 0, so reason 2 picks texts[1]. A number outside 1 to 3
  // gives an empty string instead of reading past the array.
  return reason >= 1 && reason <= 3 ? texts[reason - 1] : "";
}

// Shared by both IniSectionMissingErrorMapper overloads: %1% is the section, %2% its parent. The
// tests compare this wording literally.
const char kSectionWithoutParent[] = "The section %1% doesn't have it's parent section %2%.";

}  // namespace

namespace details {

// The unnamed pointer only steers overload resolution: convert_context passes &e, and the
// conversion to the nearest base wins. This overload therefore serves the exceptions that derive
// from neither CommonFiles::Exception nor fabric::Error. typeid is applied to a reference, which
// yields the type that was thrown and not the type the catcher was declared with.
application_error::context convert_context_impl(const std::exception& e, const std::exception*) {
  return application_error::context(kUnknownFile, 0, &typeid(e), WhatOf(e));
}

// `e` and `self` are the same object seen through two types: `self` gives access to File() and
// Line(), `e` to what(). The info keeps the what() text even where a mapper shows Description() to
// the user.
application_error::context convert_context_impl(const std::exception& e,
                                                const CommonFiles::Exception* self) {
  return application_error::context(self->File(), static_cast<unsigned>(self->Line()), &typeid(e),
                                    WhatOf(e));
}

// Walks the chain of error contexts from the outermost inwards. File and line come from the
// outermost one, while the inner ones add only their descriptions.
application_error::context convert_context_impl(const std::exception& e,
                                                const fabric::Error* self) {
  const fabric::ErrorContext* outer = self->Context();
  // An error can be thrown without a context, so this must be settled before anything is read
  // through `outer`.
  if (outer == nullptr) return application_error::context(kUnknownFile, 0, &typeid(e), "");
  std::string info = outer->Description();
  for (const fabric::ErrorContext* inner = outer->Inner(); inner != nullptr;
       inner = inner->Inner()) {
    // The separator is added together with the description, so an empty link leaves no trace: "X",
    // "" and "Z" give "X -> Z".
    if (!inner->Description().empty()) info += " -> " + inner->Description();
  }
  return application_error::context(outer->File() != nullptr ? outer->File() : kUnknownFile,
                                    outer->Line(), &typeid(e), info);
}

}  // namespace details

// A value is declared as the result but never produced, since the function leaves by throw as the
// [[noreturn]] in its declaration demands. The same holds for the mappers below.
const application_error ValidationErrorMapper(const Vigil::Validation::ValidationError& e) {
  throw application_error(OrFallback(e.what(), "An error occurred applying the settings."),
                          convert_context(e));
}

// The message is fixed; the descriptions carried by the exception reach the error only through the
// info of its context. The other mappers with a fixed text work the same way.
const application_error OplRuntimeErrorMapper(const FabricOplRuntimeError& e) {
  throw application_error("Couldn't parse the specified query.", convert_context(e));
}

const application_error OplInvalidArgumentErrorMapper(const FabricOplInvalidArgumentError& e) {
  throw application_error("An internal error occurred when reading the query filter expression.",
                          convert_context(e));
}

const application_error OplOutOfRangeErrorMapper(const FabricOplOutOfRangeError& e) {
  throw application_error("Couldn't execute the specified query.", convert_context(e));
}

// The description is read from the exception's own context, which may be null, so the pointer is
// tested first. With the description "unknown type for field" the message ends in "expression:
// unknown type for field."
const application_error OplUnexpectedFieldTypeErrorMapper(const FabricOplUnexpectedFieldError& e) {
  const std::string what =
      e.Context() != nullptr
          ? e.Context()->Description()
          : std::string("The query filter expression contains a value of an unexpected type.");
  throw application_error(Format("Couldn't parse the query filter expression: %1%.", what),
                          convert_context(e));
}

const application_error UnsupportedOperationErrorMapper(const fs::UnsupportedOperationError& e) {
  throw application_error("Internal serialization error: unsupported operation.",
                          convert_context(e));
}

const application_error InternalErrorMapper(const fs::InternalError& e) {
  throw application_error("An internal serialization error occurred.", convert_context(e));
}

const application_error IncompatibleVersionErrorMapper(const fs::IncompatibleVersionError& e) {
  throw application_error("Internal serialization error; incompatible version.",
                          convert_context(e));
}

// The texts stand in the order of the reason numbers, and each has to read on after "array element
// #4". Reason 2 for element 4 gives "array element #4 is of an incorrect type."
const application_error ArrayElementAccessErrorMapper(const fs::ArrayElementAccessError& e) {
  static const char* const kReasons[3] = {"not found", "is of an incorrect type",
                                          "contains incorrect data"};
  throw application_error(Format("Serialization error: array element #%1% %2%.", e.ElementIndex(),
                                 ReasonText(e.Reason(), kReasons)),
                          convert_context(e));
}

// Differs from the array mapper in naming the element instead of numbering it, and in the text for
// reason 1. The name is converted to narrow characters, because Format builds a std::string.
const application_error ContainerElementAccessErrorMapper(
    const fs::ContainerElementAccessError& e) {
  static const char* const kReasons[3] = {"is missing", "is of an incorrect type",
                                          "contains incorrect data"};
  throw application_error(
      Format("Error parsing the %1% setting. The setting %2%.",
             fabric::text::string_conv<char>(e.ElementName()), ReasonText(e.Reason(), kReasons)),
      convert_context(e));
}

// IniSectionMissing is a ParseError and has no catcher of its own in the default list, so there it
// is reported here by its line alone.
const application_error ParseErrorMapper(const fs::ParseError& e) {
  throw application_error(Format("A settings parse error occurred at line #%1%.", e.ParseLine()),
                          convert_context(e));
}

// The element access error of containers is also an InvalidDataError. Its catcher must stand in
// front of this one, or its message would lose the name of the setting.
const application_error InvalidDataErrorMapper(const fs::InvalidDataError& e) {
  throw application_error("A serialization error occurred: incorrect data.", convert_context(e));
}

const application_error DbliteErrorMapper(const fabric::dblite::dblite_error& e) {
  throw application_error("A database error occurred.", convert_context(e));
}

// Gives the user the same text as DbliteErrorMapper; the two cases can be told apart only by the
// exception type and info in the context.
const application_error DbliteCastErrorMapper(const fabric::dblite::dblite_cast_error& e) {
  throw application_error("A database error occurred.", convert_context(e));
}

// Catches the fabric errors that no earlier catcher took, which is why it stands behind the more
// specific ones in DefaultCatchers.
const application_error FabricErrorMapper(const fabric::Error& e) {
  throw application_error("A data access error occurred.", convert_context(e));
}

// The value is a number that has no name in the enumeration, so the number itself is shown: -3 for
// "Action" gives "The -3 value is not a correct value for the Action setting."
const application_error ItemToStringEnumErrorMapper(
    const CommonFiles::Util::ItemToStringEnumError& e) {
  throw application_error(Format("The %1% value is not a correct value for the %2% setting.",
                                 e.GetItemId(), e.GetEnumName()),
                          convert_context(e));
}

// The reverse direction, from text to value. An empty text gets a sentence of its own, because the
// usual one would show a gap where the value belongs.
const application_error StringToItemEnumErrorMapper(
    const CommonFiles::Util::StringToItemEnumError& e) {
  throw application_error(e.GetItemName().empty()
                              ? Format("The %1% setting has an empty value.", e.GetEnumName())
                              : Format("The %1% value is not a correct value for the %2% setting.",
                                       e.GetItemName(), e.GetEnumName()),
                          convert_context(e));
}

const application_error EnumExceptionMapper(const CommonFiles::Util::EnumException& e) {
  throw application_error(e.what(), convert_context(e));
}

// Decides in three steps whose order matters: a failed operation with a description shows that
// description, then the reasons that explain nothing get a plain sentence, and the rest are looked
// up in the switch. OperationFailed without a description falls through to the second step.
const application_error BlifaceErrorMapper(const BLIface::Error& e) {
  const int reason = e.Reason();
  // A service that could not do what it was asked says why (a full disk):
  // that reason is the only one the user can act on.
  if (reason == BLIface::ErrorReason::OperationFailed && *e.Description() != '\0') {
    std::string why = e.Description();
    // back() needs a character, and the condition above has ruled out the empty string. "No space
    // left on device" gains a full stop, while "the disk is full." keeps the one it has.
    if (why.back() != '.') why += '.';
    throw application_error(Format("Couldn't perform the operation: %1%", why),
                            convert_context(e));
  }
  if (reason == BLIface::ErrorReason::Unknown || reason == BLIface::ErrorReason::OperationFailed ||
      reason == BLIface::ErrorReason::NotImplemented) {
    throw application_error("Couldn't perform the operation.", convert_context(e));
  }
  // Holds only the part of the sentence after "because". The final Format supplies the beginning
  // and the full stop, so the texts below carry neither.
  std::string because;
  switch (reason) {
    case BLIface::ErrorReason::NetworkError:
      because = "a network error occured";
      break;
    case BLIface::ErrorReason::InvalidTaskId:
      because = "the task ID is incorrect";
      break;
    case BLIface::ErrorReason::OperationNotAllowed:
      because = "the operation isn't allowed";
      break;
    case BLIface::ErrorReason::TaskAlreadyStarted:
      because = "the task already started";
      break;
    case BLIface::ErrorReason::TaskNotStarted:
      because = "the task isn't started";
      break;
    case BLIface::ErrorReason::InvalidSettings:
      because = "the settings are incorrect";
      break;
    case BLIface::ErrorReason::TaskNameExists:
      because = "task name already exist";
      break;
    case BLIface::ErrorReason::AVSNotReady:
      because = "AVS task is not ready - need to update virus database";
      break;
    // Keeps a reason without a text of its own recognizable by its number: 11 gives "because
    // Unknown code(11)."
    default:
      because = Format("Unknown code(%1%)", reason);
      break;
  }
  throw application_error(Format("Couldn't perform the operation because %1%.", because),
                          convert_context(e));
}

// Takes Description() for the user and leaves the what() text to the context. Its catcher has to
// stand before the one of CommonFiles::Exception, which would otherwise take these errors too.
const application_error CommonSystemExceptionMapper(const CommonFiles::SystemException& e) {
  throw application_error(OrFallback(e.Description(), "A system error occurred."),
                          convert_context(e));
}

const application_error SettingsValidationErrorMapper(const Vigil::Settings::ValidationError& e) {
  throw application_error(OrFallback(e.Description(), "An error occurred applying the settings."),
                          convert_context(e));
}

// The general case for CommonFiles::Exception. Catchers of classes derived from it, such as
// BLIface::Error, belong in front of it in the list.
const application_error CommonExceptionMapper(const CommonFiles::Exception& e) {
  throw application_error(OrFallback(e.Description(), "A common facility error occurred."),
                          convert_context(e));
}

const application_error OplInternalErrorMapper(const opl::internal_error& e) {
  throw application_error("Internal opl parse error", convert_context(e));
}

const application_error OplParserErrorMapper(const opl::parser_error& e) {
  // Indexed by get_code(), so the order must follow the codes of opl::parser_error;
  // value_expected, for instance, selects "invalid value format".
  static const char* const kCodes[] = {"invalid field name", "invalid relation operation",
                                       "invalid value format", "excessive input data",
                                       "invalid sort order format"};
  const int code = e.get_code();
  // The 5 is the number of entries in kCodes and must change together with it. Any code outside
  // the array, such as 7, becomes "unknown error".
  const char* what = code >= 0 && code < 5 ? kCodes[code] : "unknown error";
  throw application_error(Format("Couldn't parse query expression because of %1%; error at '%2%'",
                                 what, CommonFiles::conv::ConvertWString()(e.where())),
                          convert_context(e));
}

// msg() is already a full sentence for the user, such as "Invalid enum value: x", and is passed on
// unchanged.
const application_error OplMapperErrorMapper(const opl::mapper_error& e) {
  throw application_error(e.msg(), convert_context(e));
}

const application_error OplConverterErrorMapper(const opl::converter_error& e) {
  throw application_error(e.msg(), convert_context(e));
}

// Serves opl::error itself and derived errors without a catcher of their own, so it stands behind
// the four opl mappers above.
const application_error OplBaseErrorMapper(const opl::error& e) {
  throw application_error("Couldn't parse opl expression", convert_context(e));
}

const application_error GeneralIniParseErrorMapper(const fs::ParseError& e) {
  throw application_error("An error occurred when parsing the settings.", convert_context(e));
}

const application_error IniSectionMissingErrorMapper(const fs::IniFile::IniSectionMissing& e) {
  // GeneralIniParseErrorMapper never returns, so the next statement runs only when both names are
  // present. Passing `e` as its ParseError base loses nothing: the context still records
  // IniSectionMissing as the exception type.
  if (e.Section().empty() || e.ParentSection().empty()) GeneralIniParseErrorMapper(e);
  throw application_error(Format(kSectionWithoutParent, e.Section(), e.ParentSection()),
                          convert_context(e));
}

const application_error InvalidXmlFileErrorMapper(const fs::InvalidDataError& e,
                                                  const std::string& file_name) {
  throw application_error(file_name.empty()
                              ? std::string("Couldn't parse the XML file.")
                              : Format("Couldn't parse the following XML file: %1%.", file_name),
                          convert_context(e));
}

// Builds up to three sentences: the file, the line, and the missing parent. The file name is only
// printed; unlike InvalidIniFileErrorMapper, this overload doesn't open the file.
const application_error IniSectionMissingErrorMapper(const fs::IniFile::IniSectionMissing& e,
                                                     const std::string& file_name) {
  std::ostringstream message;
  if (file_name.empty()) {
    message << Format("Couldn't parse the INI file at line #%1%.", e.ParseLine());
  } else {
    message << Format("Couldn't parse INI file %1%.", file_name) << ' '
            << Format("An error occurred at line #%1%.", e.ParseLine());
  }
  // Both names are needed to word the last sentence. Without them the message ends after the line
  // number.
  if (!e.Section().empty() && !e.ParentSection().empty()) {
    message << ' ' << Format(kSectionWithoutParent, e.Section(), e.ParentSection());
  }
  throw application_error(message.str(), convert_context(e));
}

const application_error InvalidIniFileErrorMapper(const fs::ParseError& e,
                                                  const std::string& file_name) {
  std::ostringstream message;
  // Without a name there is nothing to open, so the line number is all that can be reported.
  if (file_name.empty()) {
    message << Format("Couldn't parse the INI file at line #%1%.", e.ParseLine());
    throw application_error(message.str(), convert_context(e));
  }

  const unsigned long failing_line = e.ParseLine();
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer, O_NOCTTY keeps a terminal from
  // becoming the controlling one, and O_CLOEXEC closes the descriptor in a program started by
  // exec.
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // The message now concerns the open and no longer the parse, so the context is made here and
    // not taken from `e`.
    throw application_error(Format("Couldn't open the file %1%.", file_name), APP_ERROR_CONTEXT());
  }
  // Owns the descriptor from here on.
  __gnu_cxx::stdio_filebuf<char> buffer(fd, std::ios::in);
  // Tested after the open, so a file that can't be opened is reported first even when the line is
  // 0. Lines count from 1, and FailingLineDescription relies on that. The null type marks an error
  // that no exception caused.
  if (failing_line == 0) {
    throw application_error("An internal error occurred.",
                            application_error::context(__FILE__, __LINE__, nullptr,
                                                       "The line number is incorrect (zero)."));
  }
  struct stat info {};
  message << Format("Couldn't parse INI file %1%.", file_name) << ' ';
  // Asks about the open descriptor and not the path, so the answer holds for the very node that
  // would be read. If fstat fails, the node is treated like one that is not a regular file.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    message << Format("An error occurred at line #%1%.", failing_line);
  } else {
    std::istream file(&buffer);
    message << FailingLineDescription(file, failing_line);
  }
  throw application_error(message.str(), convert_context(e));
}

// Reads byte by byte from the stream buffer instead of using getline, so a line of any length is
// passed over without being stored.
std::string FailingLineDescription(std::istream& file, unsigned long failing_line) {
  std::streambuf& in = *file.rdbuf();
  constexpr int kEnd = std::char_traits<char>::eof();
  std::string line;
  // Both flags outlive the loop because they describe the last line read: `cut` says that bytes
  // were left out of it, `at_end` that the data ended before its newline.
  bool cut = false;
  bool at_end = false;
  // Each round replaces `line`, so after round number failing_line it holds the wanted line. The
  // round that meets the end of the data is the last.
  for (unsigned long read = 0; !at_end && read < failing_line; ++read) {
    line.clear();
    cut = false;
    for (;;) {
      // The result stays an int until it has been compared with kEnd; as a char, the byte 0xFF
      // could be mistaken for the end.
      const int c = in.sbumpc();
      if (c == kEnd) {
        at_end = true;
        break;
      }
      if (c == '\n') break;
      // Past the limit the bytes are still consumed, as the loop has to reach the newline for the
      // next line to start in the right place.
      if (line.size() < kQuotedLineLimit)
        line.push_back(static_cast<char>(c));
      else
        cut = true;
    }
  }
  if (at_end) return "Data were finished prematurely";
  if (cut) {
    // A character the cut split goes whole: find the last lead byte
    // (11xxxxxx) behind at most three continuation bytes (10xxxxxx) and
    // drop it with them when fewer bytes follow it than it announces.
    std::size_t lead = line.size();
    // `lead` is one past the byte under test. The loop steps back over continuation bytes, three
    // at most, since a UTF-8 character has no more than that.
    while (lead > 0 && line.size() - lead < 3 &&
           (static_cast<unsigned char>(line[lead - 1]) & 0xC0) == 0x80)
      --lead;
    // With the limit at 128, `lead` can't fall below 125; the test keeps lead - 1 a valid index
    // should the limit ever be three bytes or fewer.
    if (lead > 0) {
      const unsigned char first = static_cast<unsigned char>(line[lead - 1]);
      const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
      // Take 127 single bytes followed by 0xC3, the first half of a two-byte character: lead is
      // 128, length is 2, but only 1 byte is there, so the line shrinks to 127. A character that
      // is complete at the limit stays.
      if (line.size() - (lead - 1) < length) line.resize(lead - 1);
    }
    // The dots come on top of the limit, so a quote can reach 131 bytes.
    line += "...";
  }
  return Format("An error occurred at line #%1% (%2%).", failing_line, line);
}

// The order is part of the behaviour: a catcher also takes types derived from its own, so a base
// placed too early would hide the catchers behind it. std::runtime_error and std::logic_error
// therefore come near the end, and std::exception comes last to take whatever standard exception
// is left. The list is returned by value, so a caller can put its own catchers in front without
// affecting others.
CatcherList DefaultCatchers() {
  return {
      exc::create(&ValidationErrorMapper),
      exc::create(&OplRuntimeErrorMapper),
      exc::create(&OplInvalidArgumentErrorMapper),
      exc::create(&OplOutOfRangeErrorMapper),
      exc::create(&OplUnexpectedFieldTypeErrorMapper),
      exc::create(&UnsupportedOperationErrorMapper),
      exc::create(&InternalErrorMapper),
      exc::create(&IncompatibleVersionErrorMapper),
      exc::create(&ArrayElementAccessErrorMapper),
      exc::create(&ContainerElementAccessErrorMapper),
      exc::create(&ParseErrorMapper),
      exc::create(&InvalidDataErrorMapper),
      exc::create(&DbliteErrorMapper),
      exc::create(&DbliteCastErrorMapper),
      exc::create(&FabricErrorMapper),
      exc::create(&ItemToStringEnumErrorMapper),
      exc::create(&StringToItemEnumErrorMapper),
      exc::create(&EnumExceptionMapper),
      exc::create(&BlifaceErrorMapper),
      exc::create(&CommonSystemExceptionMapper),
      exc::create(&SettingsValidationErrorMapper),
      exc::create(ExMapper<db_storage::DBStorageException>("An internal Event log error.")),
      exc::create(&CommonExceptionMapper),
      exc::create(ExMapper<Net::Error>("Network error")),
      exc::create(&OplInternalErrorMapper),
      exc::create(&OplParserErrorMapper),
      exc::create(&OplMapperErrorMapper),
      exc::create(&OplConverterErrorMapper),
      exc::create(&OplBaseErrorMapper),
      exc::create(ExMapper<std::runtime_error>("An internal error occurred.")),
      exc::create(ExMapper<std::logic_error>("An internal error occurred.")),
      exc::create(ExMapper<std::exception>("An internal error occurred.")),
  };
}
