/*
 * Keeps a reference to the caller's stream, which must outlive the notifier; text output gets no
 * prologue.
 */
#include "admin_tools/console_plugin/eventlog/stored_event_dispatch.h"

NotifierImpl::NotifierImpl(std::ostream& out, Loom::SerializeUtil::DataFormat::Type format)
    : out_(out), format_(format) {
  if (format_ == Loom::SerializeUtil::DataFormat::Xml)
    out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << std::endl;
}
