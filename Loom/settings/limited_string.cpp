#include "Loom/settings/limited_string.h"

#include <algorithm>

#include "Loom/settings/settings_limits.h"
#include "common_files/conv.h"

namespace Loom::Settings::detail {

std::string TooLongMessage(const std::wstring& text, unsigned int maximum,
                           TextDisclosure disclosure) {
  std::string message = "String is too long: '";
  if (disclosure == TextDisclosure::Masked) {
    message += "***";
  } else {
    // Every character converts to at least one byte, so this prefix reaches
    // the cut whenever the whole text would. Characters the locale cannot
    // encode show as '?': the message must not fail in place of the check.
    const std::size_t enough = std::min(text.size(), kTooLongMessageCut);
    message += CommonFiles::conv::ConvertWString()(text.substr(0, enough));
    if (message.size() > kTooLongMessageCut) {
      message.resize(kTooLongMessageCut);
      message += "...";
    }
  }
  message += "'. Max. allowed size is " + std::to_string(maximum) + ".";
  return message;
}

}  // namespace Loom::Settings::detail
