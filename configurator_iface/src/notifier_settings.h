// The settings of the Notifier task class: mail notifications and actions,
// each bound to one event. Forms: settings_common.h; every structure here
// has version 1.0.
#pragma once

#include <string>
#include <vector>

#include "configurator_iface/src/settings_common.h"


namespace Vigil::Settings {

namespace Notifier {

// Files hold the name and the wire holds the number, so changing either breaks what was already
// written. Names are read without regard to case: "SENDMAIL" is accepted and written back as
// "Sendmail".
struct MailerType {
  enum Type : int { Internal = 1, Sendmail = 2 };
  LOOM_ENUMERATION(MailerType, {Internal, "Internal"}, {Sendmail, "Sendmail"})
};

// Local: the notification's own recipients; Global: the common default
// recipients; Both: both lists.
struct RecipientListType {
  // Both equals Local | Global (1 | 2 = 3), but the value is one choice from the table, not a set
  // of flags: 0 has no entry.
  enum Type : int { Local = 1, Global = 2, Both = 3 };
  LOOM_ENUMERATION(RecipientListType, {Local, "Local"}, {Global, "Global"}, {Both, "Both"})
};

// The events a notification or an action can be bound to. The numbers are
// this enumeration's own, not the event identifiers of the event protocol.
struct SupportedEvents {
  // The numbers have gaps (2, 4 to 6, 12 and 13) and end at 33. They go on the wire, so a new
  // event needs an unused number and the present ones must stay as they are.
  enum Type : int {
    ApplicationStarted = 1,
    ThreatDetected = 3,
    AVBasesAttached = 7,
    BasesAreOutOfDate = 8,
    AVBasesAreTotallyOutOfDate = 9,
    UpdateError = 10,
    RetranslationError = 11,
    AVBasesIntegrityCheckFailed = 14,
    ObjectNotProcessed = 15,
    ObjectProcessingError = 16,
    ObjectDisinfected = 17,
    ObjectDeleted = 18,
    QuarantineSizeLimitReached = 19,
    QuarantineSoftSizeLimitExceeded = 20,
    ObjectAddToQuarantineFailed = 21,
    ObjectSavedToQuarantine = 22,
    ObjectRemovedFromQuarantine = 23,
    QuarantineObjectRestored = 24,
    QuarantineThreatDetected = 25,
    QuarantineObjectProcessingError = 26,
    QuarantineObjectCurable = 27,
    QuarantineObjectFalseDetect = 28,
    ObjectSavedToBackup = 29,
    ObjectRemovedFromBackup = 30,
    BackupObjectRestored = 31,
    ObjectAddToBackupFailed = 32,
    OASTaskErrorEvent = 33,
  };
  // A new enumerator needs a row here too, because both forms are checked against this table. A
  // number without a row, such as 2, is refused on a wire read with "Cannot find description for 2
  // in enum SupportedEvents".
  LOOM_ENUMERATION(SupportedEvents,
                   {ApplicationStarted, "ApplicationStarted"},
                   {ThreatDetected, "ThreatDetected"},
                   {AVBasesAttached, "AVBasesAttached"},
                   {BasesAreOutOfDate, "BasesAreOutOfDate"},
                   {AVBasesAreTotallyOutOfDate, "AVBasesAreTotallyOutOfDate"},
                   {UpdateError, "UpdateError"},
                   {RetranslationError, "RetranslationError"},
                   {AVBasesIntegrityCheckFailed, "AVBasesIntegrityCheckFailed"},
                   {ObjectNotProcessed, "ObjectNotProcessed"},
                   {ObjectProcessingError, "ObjectProcessingError"},
                   {ObjectDisinfected, "ObjectDisinfected"},
                   {ObjectDeleted, "ObjectDeleted"},
                   {QuarantineSizeLimitReached, "QuarantineSizeLimitReached"},
                   {QuarantineSoftSizeLimitExceeded, "QuarantineSoftSizeLimitExceeded"},
                   {ObjectAddToQuarantineFailed, "ObjectAddToQuarantineFailed"},
                   {ObjectSavedToQuarantine, "ObjectSavedToQuarantine"},
                   {ObjectRemovedFromQuarantine, "ObjectRemovedFromQuarantine"},
                   {QuarantineObjectRestored, "QuarantineObjectRestored"},
                   {QuarantineThreatDetected, "QuarantineThreatDetected"},
                   {QuarantineObjectProcessingError, "QuarantineObjectProcessingError"},
                   {QuarantineObjectCurable, "QuarantineObjectCurable"},
                   {QuarantineObjectFalseDetect, "QuarantineObjectFalseDetect"},
                   {ObjectSavedToBackup, "ObjectSavedToBackup"},
                   {ObjectRemovedFromBackup, "ObjectRemovedFromBackup"},
                   {BackupObjectRestored, "BackupObjectRestored"},
                   {ObjectAddToBackupFailed, "ObjectAddToBackupFailed"},
                   {OASTaskErrorEvent, "OASTaskErrorEvent"})
};

}  // namespace Notifier

// A nested structure and the field that holds it share a name: the field is
// declared with `struct`, and code outside names the type as
// `struct NotifierSettings::CommonSmtpSettings`.
struct NotifierSettings {
  struct InternalMailerSettings {
    std::wstring SmtpServer;
    // The arguments are the default, the lowest and the highest value, with both bounds allowed: 1
    // and 65535 are accepted, 0 and 65536 are refused.
    ValuesRange<int> SmtpPort{25, 1, 65535};
    std::wstring SmtpQueueFolder;
    // Starts at 10 and, unlike the port, may be 0; -1 and 121 are refused.
    ValuesRange<int> ConnectionTimeout{10, 0, 120};

    // Tags are local to each structure. The wire finds an entry by its tag and a settings file by
    // its name, so both must stay when fields are rearranged.
    FABRIC_STRUCT(InternalMailerSettings, (1, 0),
                  FABRIC_FIELD(SmtpServer, 1), FABRIC_FIELD(SmtpPort, 2),
                  FABRIC_FIELD(SmtpQueueFolder, 3), FABRIC_FIELD(ConnectionTimeout, 4))
  };

  // Shared by every mail notification.
  struct CommonSmtpSettings {
    std::wstring Sender;
    std::vector<std::wstring> DefaultRecipients;
    enum_value_wrap<Notifier::MailerType> Mailer{Notifier::MailerType::Internal};
    // The type is qualified because the field takes the same name; an unqualified name would
    // change its meaning within this structure, which C++ does not allow.
    NotifierSettings::InternalMailerSettings InternalMailerSettings;
    std::wstring SendmailPath = L"/usr/sbin/sendmail -t -i";  // options included

    FABRIC_STRUCT(CommonSmtpSettings, (1, 0),
                  FABRIC_FIELD(Sender, 1), FABRIC_FIELD(DefaultRecipients, 2),
                  FABRIC_FIELD(Mailer, 3), FABRIC_FIELD(InternalMailerSettings, 4),
                  FABRIC_FIELD(SendmailPath, 5))
  };

  // One mail notification.
  struct NotifySmtpSettings {
    std::vector<std::wstring> Recipients;
    enum_value_wrap<Notifier::RecipientListType> UseRecipientList{
        Notifier::RecipientListType::Local};
    std::wstring Subject;
    std::wstring Body;
    // A new entry already names a listed event, since the table has no value for "no event".
    // EventName has tag 5 here but tag 2 in ActionSettings.
    enum_value_wrap<Notifier::SupportedEvents> EventName{
        Notifier::SupportedEvents::ThreatDetected};
    bool Enable = false;

    FABRIC_STRUCT(NotifySmtpSettings, (1, 0),
                  FABRIC_FIELD(Recipients, 1), FABRIC_FIELD(UseRecipientList, 2),
                  FABRIC_FIELD(Subject, 3), FABRIC_FIELD(Body, 4), FABRIC_FIELD(EventName, 5),
                  FABRIC_FIELD(Enable, 6))
  };

  // One command run on an event.
  struct ActionSettings {
    std::wstring Command;
    enum_value_wrap<Notifier::SupportedEvents> EventName{
        Notifier::SupportedEvents::ThreatDetected};
    bool Enable = false;

    FABRIC_STRUCT(ActionSettings, (1, 0),
                  FABRIC_FIELD(Command, 1), FABRIC_FIELD(EventName, 2), FABRIC_FIELD(Enable, 3))
  };

  struct CommonSmtpSettings CommonSmtpSettings;
  // Separate from the Enable of each entry. Both start false, and setting one leaves the other as
  // it was.
  bool EnableSmtp = false;
  // The elements are held by shared pointer but behave as values: copied settings get new
  // elements, and comparison goes through the contents in order.
  StructList<NotifySmtpSettings> SmtpNotifies;
  bool EnableActions = false;
  StructList<ActionSettings> Actions;

  FABRIC_STRUCT(NotifierSettings, (1, 0),
                FABRIC_FIELD(CommonSmtpSettings, 1), FABRIC_FIELD(EnableSmtp, 2),
                FABRIC_FIELD(SmtpNotifies, 3), FABRIC_FIELD(EnableActions, 4),
                FABRIC_FIELD(Actions, 5))
};

}  // namespace Vigil::Settings

LOOM_SETTINGS_INSTANCES(extern, Vigil::Settings::NotifierSettings)
