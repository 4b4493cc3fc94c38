// The road from the control tool to the product's services.
#pragma once

#include "supervisor/src/supervisor/protocol/sv_enums.h"

// The user's text of a supervisor outcome. A value outside the known ones
// gives "Unknown code(<value>)" in a buffer of the calling thread, which its
// next such call overwrites.
const char* sv_error_type_to_str(Loom::Supervisor::Protocol::ErrorType::Type type);
