// Tests only: libnet's tests name the shared temporary folder helper through
// their own testing namespace.
#pragma once

#include "common_files/testing/temp_folder.h"

namespace Net {
namespace testing {

using CommonFiles::testing::TempFolder;

}  // namespace testing
}  // namespace Net
