#include "admin_tools/console_plugin/opl/errors.h"
