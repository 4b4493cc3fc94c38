// The control tool's conversion of every foreign exception into an
// application_error with the product's message.
//
// A mapper takes one exception, builds the message and the context (where
// the failure happened, which exception was thrown first, its text) and
// raises the application_error itself; none returns. The default catcher list
// (DefaultCatchers) holds a catcher for each of 32 exception types, every
// class before its bases. Commands that read settings add the mappers bound
// to a file name in front of it for one step.
#pragma once

#include <cstddef>
#include <istream>
#include <list>
#include <string>
#include <typeinfo>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/exception_converter.h"
#include "common_files/exception.h"

namespace CommonFiles {
class Exception;
class SystemException;
namespace Util {
class EnumException;
class ItemToStringEnumError;
class StringToItemEnumError;
}  // namespace Util
}  // namespace CommonFiles
namespace fabric {
class Error;
namespace Serialization {
class InvalidDataError;
class ParseError;
class ContainerElementAccessError;
class ArrayElementAccessError;
class IncompatibleVersionError;
class InternalError;
class UnsupportedOperationError;
namespace IniFile {
class IniSectionMissing;
}  // namespace IniFile
}  // namespace Serialization
namespace dblite {
class dblite_error;
class dblite_cast_error;
}  // namespace dblite
namespace opl {
template <class Kind>
class opl_error;
struct opl_runtime_error_type;
struct opl_invalid_argument_error_type;
struct opl_out_of_range_error_type;
struct opl_unexpected_filed_type;
}  // namespace opl
}  // namespace fabric
namespace opl {
class error;
class parser_error;
class internal_error;
class converter_error;
class mapper_error;
}  // namespace opl
namespace Net {
class Error;
}  // namespace Net
namespace BLIface {
class Error;
}  // namespace BLIface
namespace db_storage {
class DBStorageException;
}  // namespace db_storage
namespace Vigil {
namespace Settings {
class ValidationError;
}  // namespace Settings
namespace Validation {
class ValidationError;
}  // namespace Validation
}  // namespace Vigil

using CatcherList = std::list<exc::catcher<application_error>>;

// The 32 catchers that every command context starts with, most specific first.
CatcherList DefaultCatchers();

namespace details {
// The three ways of taking the context from the first exception, chosen by
// overload on the exception's base:
//   std::exception          file "Unknown", line 0, info = what();
//   CommonFiles::Exception  File(), Line(), info = what();
//   fabric::Error           the outermost error context's file and line,
//                           info = the descriptions of the context chain,
//                           outermost first, joined by " -> " (empty ones
//                           skipped); without a context "Unknown", 0, "".
// exception_type is always the exception's dynamic type.
application_error::context convert_context_impl(const std::exception& e, const std::exception*);
application_error::context convert_context_impl(const std::exception& e,
                                                const CommonFiles::Exception* self);
application_error::context convert_context_impl(const std::exception& e, const fabric::Error* self);
}  // namespace details

// The context of an application_error caused by `e`.
template <class E>
application_error::context convert_context(const E& e) {
  return details::convert_context_impl(e, &e);
}

// Converts E with a fixed message and the context taken from the exception.
template <class E>
class ExMapper {
 public:
  using argument_type = E;
  using result_type = application_error;

  explicit ExMapper(const std::string& message) : message_(message) {}

  // Raises the error; never returns.
  [[noreturn]] application_error operator()(const E& e) const {
    throw application_error(message_, convert_context(e));
  }

 private:
  std::string message_;
};

// The mappers of the default list, one per exception type.
using FabricOplRuntimeError = fabric::opl::opl_error<fabric::opl::opl_runtime_error_type>;
using FabricOplInvalidArgumentError =
    fabric::opl::opl_error<fabric::opl::opl_invalid_argument_error_type>;
using FabricOplOutOfRangeError = fabric::opl::opl_error<fabric::opl::opl_out_of_range_error_type>;
using FabricOplUnexpectedFieldError =
    fabric::opl::opl_error<fabric::opl::opl_unexpected_filed_type>;

[[noreturn]] const application_error ValidationErrorMapper(
    const Vigil::Validation::ValidationError& e);
[[noreturn]] const application_error OplRuntimeErrorMapper(const FabricOplRuntimeError& e);
[[noreturn]] const application_error OplInvalidArgumentErrorMapper(
    const FabricOplInvalidArgumentError& e);
[[noreturn]] const application_error OplOutOfRangeErrorMapper(const FabricOplOutOfRangeError& e);
[[noreturn]] const application_error OplUnexpectedFieldTypeErrorMapper(
    const FabricOplUnexpectedFieldError& e);
[[noreturn]] const application_error UnsupportedOperationErrorMapper(
    const fabric::Serialization::UnsupportedOperationError& e);
[[noreturn]] const application_error InternalErrorMapper(
    const fabric::Serialization::InternalError& e);
[[noreturn]] const application_error IncompatibleVersionErrorMapper(
    const fabric::Serialization::IncompatibleVersionError& e);
[[noreturn]] const application_error ArrayElementAccessErrorMapper(
    const fabric::Serialization::ArrayElementAccessError& e);
[[noreturn]] const application_error ContainerElementAccessErrorMapper(
    const fabric::Serialization::ContainerElementAccessError& e);
[[noreturn]] const application_error ParseErrorMapper(const fabric::Serialization::ParseError& e);
[[noreturn]] const application_error InvalidDataErrorMapper(
    const fabric::Serialization::InvalidDataError& e);
[[noreturn]] const application_error DbliteErrorMapper(const fabric::dblite::dblite_error& e);
[[noreturn]] const application_error DbliteCastErrorMapper(
    const fabric::dblite::dblite_cast_error& e);
[[noreturn]] const application_error FabricErrorMapper(const fabric::Error& e);
[[noreturn]] const application_error ItemToStringEnumErrorMapper(
    const CommonFiles::Util::ItemToStringEnumError& e);
[[noreturn]] const application_error StringToItemEnumErrorMapper(
    const CommonFiles::Util::StringToItemEnumError& e);
[[noreturn]] const application_error EnumExceptionMapper(const CommonFiles::Util::EnumException& e);
[[noreturn]] const application_error BlifaceErrorMapper(const BLIface::Error& e);
[[noreturn]] const application_error CommonSystemExceptionMapper(
    const CommonFiles::SystemException& e);
[[noreturn]] const application_error SettingsValidationErrorMapper(
    const Vigil::Settings::ValidationError& e);
[[noreturn]] const application_error CommonExceptionMapper(const CommonFiles::Exception& e);
[[noreturn]] const application_error OplInternalErrorMapper(const opl::internal_error& e);
[[noreturn]] const application_error OplParserErrorMapper(const opl::parser_error& e);
[[noreturn]] const application_error OplMapperErrorMapper(const opl::mapper_error& e);
[[noreturn]] const application_error OplConverterErrorMapper(const opl::converter_error& e);
[[noreturn]] const application_error OplBaseErrorMapper(const opl::error& e);

// Settings given on the command line: "An error occurred when parsing the
// settings.", or for a nested section without its parent "The section <s>
// doesn't have it's parent section <p>.".
[[noreturn]] const application_error GeneralIniParseErrorMapper(
    const fabric::Serialization::ParseError& e);
[[noreturn]] const application_error IniSectionMissingErrorMapper(
    const fabric::Serialization::IniFile::IniSectionMissing& e);

// Settings read from the file `file_name` (bound when the catcher is made).
[[noreturn]] const application_error InvalidXmlFileErrorMapper(
    const fabric::Serialization::InvalidDataError& e, const std::string& file_name);
[[noreturn]] const application_error IniSectionMissingErrorMapper(
    const fabric::Serialization::IniFile::IniSectionMissing& e, const std::string& file_name);
// Opens the file again to quote the failing line. A file that cannot be
// opened, or a failing line 0, raises an error of its own instead. Only a
// regular file is read again: a FIFO or a device would block or never end,
// and what it gives now is not what was parsed; for any other node the
// message names the line without quoting it.
[[noreturn]] const application_error InvalidIniFileErrorMapper(
    const fabric::Serialization::ParseError& e, const std::string& file_name);

// The longest quote of a failing line, in bytes: with the file's name it
// fits in an application_error's message.
inline constexpr std::size_t kQuotedLineLimit = 128;

// The second sentence of InvalidIniFileErrorMapper: reads `file` line by line
// (each line up to its newline) until line `failing_line` (from 1) has been
// read or the data end. "Data were finished prematurely" when they end
// first, or while that line is read (a last line without its newline);
// otherwise "An error occurred at line #<n> (<line>).". A line longer than
// kQuotedLineLimit bytes is quoted that far, cut before a partial UTF-8
// character and followed by "...". Holds no more than one quote whatever
// the lines' length; a read error counts as the end of the data.
std::string FailingLineDescription(std::istream& file, unsigned long failing_line);
