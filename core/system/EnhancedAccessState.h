#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zentrol {

// Whether the privileged helper is installed, as the app shows it.
enum class EnhancedAccessState { notInstalled, needsApproval, enabled, unavailable };

inline constexpr std::array allEnhancedAccessStates{EnhancedAccessState::notInstalled, EnhancedAccessState::needsApproval,
                                                    EnhancedAccessState::enabled, EnhancedAccessState::unavailable};

// From the service manager's raw status: 0 not registered, 1 enabled,
// 2 requires approval, 3 not found; anything else counts as not installed.
constexpr EnhancedAccessState enhancedAccessState(int64_t serviceStatus)
{
    switch (serviceStatus) {
    case 1: return EnhancedAccessState::enabled;
    case 2: return EnhancedAccessState::needsApproval;
    case 3: return EnhancedAccessState::unavailable;
    default: return EnhancedAccessState::notInstalled;
    }
}

constexpr std::string_view title(EnhancedAccessState s)
{
    switch (s) {
    case EnhancedAccessState::notInstalled: return "Not Installed";
    case EnhancedAccessState::needsApproval: return "Needs Approval";
    case EnhancedAccessState::enabled: return "Enabled";
    case EnhancedAccessState::unavailable: return "Unavailable";
    }
    return "Not Installed";
}

}  // namespace zentrol
