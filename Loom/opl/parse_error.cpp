#include "Loom/opl/parse_error.h"
