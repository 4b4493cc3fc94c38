/*
 * Holds the single set of wire instances behind the header's extern declarations, for the product
 * commands' request and reply types.
 */
#include "bl_iface/control_types.h"

LOOM_WIRE_INSTANCES(, Vigil::Settings::CommandError)
LOOM_WIRE_INSTANCES(, Vigil::Settings::ScanRequest)
LOOM_WIRE_INSTANCES(, Vigil::Settings::ScanResult)
LOOM_WIRE_INSTANCES(, Vigil::Settings::Filename)
LOOM_WIRE_INSTANCES(, Vigil::Settings::TaskRules)
LOOM_WIRE_INSTANCES(, Vigil::Settings::TaskRulesAndError)
LOOM_WIRE_INSTANCES(, Vigil::Settings::QueryResultAndError)
