// The one exception that the business-logic proxies throw (bl_error.h).
#pragma once

#include "bl_iface/bl_error.h"
