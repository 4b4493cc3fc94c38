// The settings of the update task (task class 11) and of the event-manager
// task (task class 10). The business-logic service keeps them; they travel
// nested in its get, set and create requests and replies, and the control
// tool writes them to and reads them from settings files.
//
// Wire form (ProtocolSerializationStrategy): "__VersionInfo" 1.0 under
// 0xFF00 first, then every field in tag order under its tag number;
// enumerations as signed 32-bit numbers, ranges as their bare value (signed
// 32-bit ProxyPort, unsigned 32-bit ConnectionTimeout), limited strings as
// wide strings, nested structures as child containers with their own
// version, lists of sources as arrays of child containers. Every field is
// required; a major version other than 1 is refused, any minor is read.
//
// File form (CheckedFileSerializationStrategy): no version entry; every
// field under its name; enumerations by name (read in any case); the names
// of every level checked before anything is read.
#pragma once

#include <string>
#include <vector>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/limited_string.h"
#include "Loom/settings/settings_instances.h"
#include "Loom/settings/values_range.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/struct_decl.h"

namespace Loom::Settings {

namespace Update {

// What one run of the update task does. 2 is not a value.
struct UpdateType {
  enum Type : int {
    Undefined = 0,
    AllBases = 1,
    RetranslateComponentsList = 3,
    RetranslateProductComponents = 4,
  };
  LOOM_ENUMERATION(UpdateType,
                   {Undefined, "Undefined"}, {AllBases, "AllBases"},
                   {RetranslateComponentsList, "RetranslateComponentsList"},
                   {RetranslateProductComponents, "RetranslateProductComponents"})
};

// Where updates are taken from: the central administration server, the
// product's update servers, or the user's own sources.
struct SourceType {
  enum Type : int { ZRServer = 1, BVServers = 2, Custom = 3 };
  LOOM_ENUMERATION(SourceType, {ZRServer, "ZRServer"}, {BVServers, "BVServers"},
                   {Custom, "Custom"})
};

// What is done with updated components; the one value there is.
struct ComponentsUpdateAction {
  enum Type : int { DownloadAndApply = 2 };
  LOOM_ENUMERATION(ComponentsUpdateAction, {DownloadAndApply, "DownloadAndApply"})
};

}  // namespace Update

// How the update task authenticates at the proxy.
struct ProxyAuthType {
  enum Type : int { NotRequired = 0, Ntlm = 1, Plain = 2, NtlmWithCredentials = 3 };
  LOOM_ENUMERATION(ProxyAuthType, {NotRequired, "NotRequired"}, {Ntlm, "Ntlm"},
                   {Plain, "Plain"}, {NtlmWithCredentials, "NtlmWithCredentials"})
};

inline constexpr unsigned int kUpdateUrlMaxLength = 256;
inline constexpr unsigned int kProxyAuthUserMaxLength = 256;
inline constexpr unsigned int kProxyAuthPasswordMaxLength = 64;

struct UpdateCommonSettings {
  // One source of the user's own.
  struct UpdateCustomSource {
    LimitedString<wchar_t> Url{kUpdateUrlMaxLength, L""};
    bool Enabled = true;

    UpdateCustomSource() = default;
    // Throw the length error for a Url over 256 characters.
    explicit UpdateCustomSource(const std::wstring& url, bool enabled = true) : Enabled(enabled) {
      Url = url;
    }

    FABRIC_STRUCT(UpdateCustomSource, (1, 0), FABRIC_FIELD(Url, 1), FABRIC_FIELD(Enabled, 2))
  };

  enum_value_wrap<Update::SourceType> SourceType{Update::SourceType::BVServers};
  fabric::Serialization::StructList<UpdateCustomSource> CustomSources;
  bool UseBVServersWhenUnavailable = true;
  bool UseProxyForBVServers = false;
  bool UseProxyForCustomSources = false;
  std::wstring PreferredCountry;
  std::wstring ProxyServer;
  ValuesRange<int> ProxyPort{3128, 1, 65535};
  bool ProxyBypassLocalAddresses = true;
  enum_value_wrap<Loom::Settings::ProxyAuthType> ProxyAuthType{
      Loom::Settings::ProxyAuthType::NotRequired};
  LimitedString<wchar_t> ProxyAuthUser{kProxyAuthUserMaxLength, L""};
  // Masked: a too-long password is never quoted in its error.
  LimitedString<wchar_t> ProxyAuthPassword{kProxyAuthPasswordMaxLength, L"",
                                           TextDisclosure::Masked};
  bool UseFtpPassiveMode = true;
  ValuesRange<unsigned int> ConnectionTimeout{10, 0, 120};

  FABRIC_STRUCT(UpdateCommonSettings, (1, 0),
                FABRIC_FIELD(SourceType, 1), FABRIC_FIELD(CustomSources, 2),
                FABRIC_FIELD(UseBVServersWhenUnavailable, 3),
                FABRIC_FIELD(UseProxyForBVServers, 4), FABRIC_FIELD(UseProxyForCustomSources, 5),
                FABRIC_FIELD(PreferredCountry, 6), FABRIC_FIELD(ProxyServer, 7),
                FABRIC_FIELD(ProxyPort, 8), FABRIC_FIELD(ProxyBypassLocalAddresses, 9),
                FABRIC_FIELD(ProxyAuthType, 10), FABRIC_FIELD(ProxyAuthUser, 11),
                FABRIC_FIELD(ProxyAuthPassword, 12), FABRIC_FIELD(UseFtpPassiveMode, 13),
                FABRIC_FIELD(ConnectionTimeout, 14))
};

struct UpdateComponentsSettings {
  enum_value_wrap<Update::ComponentsUpdateAction> Action{
      Update::ComponentsUpdateAction::DownloadAndApply};

  FABRIC_STRUCT(UpdateComponentsSettings, (1, 0), FABRIC_FIELD(Action, 1))
};

// The folder into which updated modules are passed on to other hosts, and
// which components are.
struct RetranslateUpdatesSettings {
  std::wstring RetranslationFolder;
  std::vector<std::wstring> RetranslationComponents;

  FABRIC_STRUCT(RetranslateUpdatesSettings, (1, 0),
                FABRIC_FIELD(RetranslationFolder, 1), FABRIC_FIELD(RetranslationComponents, 2))
};

struct UpdateSettings {
  enum_value_wrap<Update::UpdateType> UpdateType{Update::UpdateType::AllBases};
  UpdateCommonSettings CommonSettings;
  Loom::Settings::UpdateComponentsSettings UpdateComponentsSettings;
  Loom::Settings::RetranslateUpdatesSettings RetranslateUpdatesSettings;

  FABRIC_STRUCT(UpdateSettings, (1, 0),
                FABRIC_FIELD(UpdateType, 1), FABRIC_FIELD(CommonSettings, 2),
                FABRIC_FIELD(UpdateComponentsSettings, 3),
                FABRIC_FIELD(RetranslateUpdatesSettings, 4))
};

// The folder in which the event manager keeps its subscriptions.
struct EventManagerSettings {
  std::wstring SubscriptionFolder;

  EventManagerSettings() = default;
  explicit EventManagerSettings(const std::wstring& folder) : SubscriptionFolder(folder) {}

  FABRIC_STRUCT(EventManagerSettings, (1, 0), FABRIC_FIELD(SubscriptionFolder, 1))
};

using fabric::Serialization::Deserialize;
using fabric::Serialization::Serialize;
using fabric::Serialization::Serializer;
using fabric::Serialization::ValidateSchema;

}  // namespace Loom::Settings

LOOM_SETTINGS_INSTANCES(extern, Loom::Settings::UpdateCommonSettings::UpdateCustomSource)
LOOM_SETTINGS_INSTANCES(extern, Loom::Settings::UpdateCommonSettings)
LOOM_SETTINGS_INSTANCES(extern, Loom::Settings::UpdateComponentsSettings)
LOOM_SETTINGS_INSTANCES(extern, Loom::Settings::RetranslateUpdatesSettings)
LOOM_SETTINGS_INSTANCES(extern, Loom::Settings::UpdateSettings)
LOOM_SETTINGS_INSTANCES(extern, Loom::Settings::EventManagerSettings)
