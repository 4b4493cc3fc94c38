/*
 * Holds the instance definitions that match the header's extern lines; a settings structure added
 * to that list needs its line here too.
 */
#include "Loom/settings/update_settings.h"

LOOM_SETTINGS_INSTANCES(, Loom::Settings::UpdateCommonSettings::UpdateCustomSource)
LOOM_SETTINGS_INSTANCES(, Loom::Settings::UpdateCommonSettings)
LOOM_SETTINGS_INSTANCES(, Loom::Settings::UpdateComponentsSettings)
LOOM_SETTINGS_INSTANCES(, Loom::Settings::RetranslateUpdatesSettings)
LOOM_SETTINGS_INSTANCES(, Loom::Settings::UpdateSettings)
LOOM_SETTINGS_INSTANCES(, Loom::Settings::EventManagerSettings)
