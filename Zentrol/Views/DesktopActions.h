#pragma once

#include <string>

#include "Zentrol/Common/FileManagerReveal.h"

namespace zentrol {

// The system settings the views send the user to. The addresses are
// the product's; on this desktop each opens its nearest counterpart.
inline constexpr const char* loginItemsSettingsAddress =
    "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";
inline constexpr const char* batterySettingsAddress = "x-apple.systempreferences:com.apple.Battery-Settings.extension";
// Does nothing for a text that is no valid address.
void openURLString(const std::string& address);

}  // namespace zentrol
