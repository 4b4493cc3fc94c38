/*
 * Collects event records in pending_ and puts them on one stream, either the caller's standard
 * output or one built over a descriptor the object owns. The constructor picks that stream, and
 * os_ points to it from then on. Write, in the header, appends to pending_ and then calls or
 * schedules Flush, which empties it and raises an error if the stream has failed.
 */
#include "admin_tools/console_plugin/events/event_record_writer.h"

#include <unistd.h>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/output_file.h"
#include "include/vigil/time_conv.h"

EventRecordWriter::EventRecordWriter(const std::string& file_name,
                                     Loom::SerializeUtil::DataFormat::Type format,
                                     std::ostream& standard_output, std::ostream& standard_error)
    : file_name_(file_name), format_(format), os_(&standard_output) {
  if (file_name.empty()) {
    standard_error << "Waiting for events from EventManager." << std::endl;
  } else {
    try {
      fd_ = OpenFollowedFile(file_name);
    } catch (const CommonFiles::FolderError& e) {
      // A node that is not to be written says why; the system's failure
      // is the command's usual line.
      if (e.Refused()) throw application_error(e.Description(), APP_ERROR_CONTEXT());
      throw application_error(
          (boost::format("Couldn't open for output the file %1%.") % file_name).str(),
          APP_ERROR_CONTEXT());
    }
    buffer_ = std::make_unique<DescriptorBuffer>(fd_.get());
    file_ = std::make_unique<std::ostream>(buffer_.get());
    os_ = file_.get();
    standard_error << (boost::format(
                           "Waiting for events from EventManager; the events will be saved to %1%.") %
                       file_name)
                          .str()
                   << std::endl;
  }
  if (format_ == Loom::SerializeUtil::DataFormat::Xml)
    *os_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << std::endl;
  if (os_->fail()) FailedWrite();
}

void EventRecordWriter::FailedWrite() const {
  if (file_name_.empty())
    throw application_error("Couldn't write to the standard output.", APP_ERROR_CONTEXT());
  throw application_error(
      (boost::format("Couldn't write to the file %1%.") % file_name_).str(), APP_ERROR_CONTEXT());
}

const std::string& EventRecordWriter::DateNow() {
  const std::time_t now = std::time(nullptr);
  // The inequality also renews the text when the clock is set back; two records within 09:05:07
  // share one text.
  if (date_.empty() || now != date_time_) {
    date_ = Vigil::TimeToStr(now, false);
    date_time_ = now;
  }
  return date_;
}

EventRecordWriter::~EventRecordWriter() {
  // An exception leaving a destructor would end the process.
  try {
    Flush();
  } catch (...) {
  }
  // The stream goes before the buffer it points to, and both before fd_, which is destroyed after
  // this body.
  file_.reset();
  buffer_.reset();
}

void EventRecordWriter::Flush() {
  if (!pending_.empty()) {
    os_->write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    // Cleared before the stream is checked, so the destructor's Flush does not write a failed
    // batch again.
    pending_.clear();
  }
  os_->flush();
  if (!os_->good()) FailedWrite();
}
