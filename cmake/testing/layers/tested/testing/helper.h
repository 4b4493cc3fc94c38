// What the tests of "low" share may not reach a library "low" does not
// depend on.
#pragma once

#include "high/high.h"
